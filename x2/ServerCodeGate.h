#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The last look at every page the program writes, shown, mailed or published: nothing from a
// document, a page or a paste may reach the user's web server as code. One check knows what the
// servers read: PHP's "<?", the "<%" of ASP, ASP.NET and JSP, the includes of SSI and IIS
// ("<!--#" and "<!-- #"), JSP's actions ("<jsp:") and expressions ("${", "#{"), the server
// blocks and controls of ASP and ASP.NET ("runat=server", PHP's old language=php script), and the
// edge-side includes that caches in front of a site run ("<esi:include>", "<esi:vars>", the
// "<!--esi" comment), in any letter case.
//
// The program's own code (the web view's prologue, its merge fields, banner and tracked links)
// is handed to the gate, which keeps a stand-in for it in the page while it looks, and puts the
// code in place once the rest has passed.
class CServerCodeGate
{
public:
    CServerCodeGate();

    // A stand-in for the program's own code, to be written into the page in its place.
    QString Own(const QString& code);

    // Writes everything the check finds as text, in the page's own terms: a character reference
    // in markup, an escape in a style sheet; then puts the own code in place. False, with the page
    // unchanged, when a finding stands where no reference is read (a name inside a tag).
    bool Pass(QString& page) const;

    // The one check: where the first server syntax of the text starts; -1 when there is none.
    static qsizetype FindServerCode(QStringView text);

private:
    QString m_nonce;
    std::vector<QString> m_own;
};
