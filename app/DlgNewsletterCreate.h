#pragma once

#include "app/NewsletterCreation.h"
#include "controls/KVTabButtonList.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/IEBrowser.h"

class CConceptTemplateFolder;
class CKVContext;

// "Create Newsletter": a tab for each folder of the catalogue shows its templates as a gallery
// page, a click on a template selects it; the web-page tab loads a page to start from instead.
// The dialog only collects the choice.
class CDlgNewsletterCreate : public CDialog
{
public:
    static constexpr UINT TabStripId = 4710;
    static constexpr UINT GalleryBrowserId = 4711;
    static constexpr UINT WebBrowserId = 4712;
    static constexpr UINT FirstFolderCommand = 50000;
    static constexpr UINT LastFolderCommand = 50100;
    static constexpr UINT WebPageCommand = 1477;
    static constexpr const char* GalleryPageName = "dlgnewslettercreate_concepttemplate.htm";
    static constexpr const char* HelpPageName = "dlgnewslettercreate_website.htm";

    // Neither the context nor the catalogue is owned; the catalogue outlives the dialog.
    CDlgNewsletterCreate(CKVContext* context, CConceptTemplateFolder* catalogue, bool online,
                         CWnd* parent = nullptr);
    ~CDlgNewsletterCreate() override;

    // Runs the dialog over the catalogue; false when cancelled.
    static bool Ask(CKVContext* context, CWnd* parent, CConceptTemplateFolder& catalogue, bool online,
                    NewsletterStart& start);
    static QString ProposeName(const QString& folder);
    static QString WebPageHelpPage();

    CConceptTemplateFile* m_selectedTemplate{nullptr};
    bool m_webPageMode{false};
    QString m_webAddress;
    QString m_projectName;
    QString m_location;
    // The newsletter Create imported the web page into.
    std::shared_ptr<ndb::CNdbNewsletter> m_imported;

    CKVTabButtonList& GetTabStrip() { return m_tabs; }
    CIEBrowser& GetGalleryBrowser() { return m_galleryBrowser; }
    CIEBrowser& GetWebBrowser() { return m_webBrowser; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Ctrl+Tab and Ctrl+Shift+Tab go along the tabs.
    bool PreTranslateMessage(MSG* msg) override;
    const MessageMap* GetMessageMap() const override;
    LRESULT OnBeforeNavigate(WPARAM id, LPARAM url);
    LRESULT OnNavigateComplete(WPARAM id, LPARAM url);
    LRESULT OnTabCommand(WPARAM command, LPARAM);
    LRESULT OnChangeLocation(WPARAM, LPARAM);
    LRESULT OnLoadWebPage(WPARAM, LPARAM);
    LRESULT OnAddressChange(WPARAM, LPARAM);
    LRESULT OnHelp(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);

private:
    void CreateTabs();
    void PlaceControls();
    void UpdateMode();
    void ShowGallery(const CConceptTemplateFolder& folder);
    QString PictureAddress(const QString& catalogueUrl);
    UINT SelectedCommand() const;
    // The parts of the layout, as much lower and narrower as the screen makes the dialog.
    int AreaRight() const;
    CRect GalleryArea() const;
    CRect GalleryBrowserRect() const;
    // Enter loads the typed address until the preview shows it, and creates from then on.
    void ChooseEnterButton();

    CKVContext* m_context;
    CConceptTemplateFolder* m_catalogue;
    bool m_online;
    CKVTabButtonList m_tabs;
    CIEBrowser m_galleryBrowser;
    CIEBrowser m_webBrowser;
    CRect m_webRect;
    // What a screen too low for the dialog takes off the gallery's height.
    int m_galleryCut = 0;
    // What a screen too narrow for the dialog takes off its width.
    int m_widthCut = 0;
    // The web page the preview shows, once one has come.
    QString m_shownAddress;
    int m_pictureCount{0};
};
