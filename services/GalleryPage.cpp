/*
 * Renders one catalogue folder's templates as an HTML gallery page and reads back the links that
 * page produces. Build walks the folder's file children and turns each into a table cell through
 * Cell. It pads the last row to three cells, fills the placeholders of a page template that
 * LoadTemplate reads, and puts the list script from ListScript before "</head>". Every picture
 * address passes through the caller's PictureAddress function, and PublishPicture copies local
 * pictures into the caller's store under numbered names. MakeLink writes and ParseLink reads the
 * same "__FOLDER__…__A__FILE__…__" format, whose id fields LinkField encodes so that they never
 * hold "__".
 */
#include "services/GalleryPage.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "platform/core/AppStrings.h"
#include "services/ConceptTemplateFile.h"
#include "services/ConceptTemplateFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace
{
constexpr int CellsPerRow = 3;
// Ninety days in seconds (90 × 86400 = 7,776,000); a file created more recently than that gets the
// "new" picture in Cell.
constexpr qint64 NewForSeconds = qint64(90) * 86400;
// 4 × 1024 × 1024 = 4,194,304 bytes; StorePicture refuses larger files.
constexpr qint64 MaxPictureSize = 4 * 1024 * 1024;
// Follows a template's link when the person goes on with it: Enter or a double click.
const QLatin1String ChooseMark("CHOOSE__");

QString Html(const QString& text)
{
    return text.toHtmlEscaped();
}

// A text inside a single-quoted script string that itself sits in a double-quoted attribute.
QString ScriptString(const QString& text)
{
    QString escaped;
    for (const QChar c : text)
    {
        if (c == u'\\' || c == u'\'' || c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'&' ||
            c == u'"')
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString LinkField(const QString& id)
{
    // Underscores are replaced after encoding, so an id "a_b" becomes "a%5Fb" and the "__" that
    // ParseLink searches for after a field can only be the delimiter.
    return UrlEncodeUtf8(id).replace(u'_', QStringLiteral("%5F"));
}

bool IsWebAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString Paragraph(const QString& label, const QString& valueHtml)
{
    return QStringLiteral("\n<p class=\"file_p\"><strong>%1 </strong>%2</p>").arg(Html(label), valueHtml);
}

QString Cell(const CConceptTemplateFolder& folder, const CConceptTemplateFile& file, int n, bool chosen,
             const GalleryPage::PictureAddress& picture)
{
    // n counts file cells only, so ids run fileid0, fileid1, … with no gaps where the folder holds
    // subfolders.
    const QString cellId = QStringLiteral("fileid%1").arg(n);
    QString cell = QStringLiteral("<div class=\"fileimg_container_div\" id=\"%1\">").arg(cellId);
    // The link goes through ScriptString because it is a quoted argument of SelectFile inside an
    // attribute; name and picture address go through Html because they are plain attribute values.
    cell += QStringLiteral("\n<div id=\"%1_imgdiv\" class=\"%5\" onclick=\"SelectFile('%1', '%2', false)\">"
                           "<img alt=\"%3\" class=\"fileimg_img\" src=\"%4\"></div>")
                .arg(cellId, ScriptString(GalleryPage::MakeLink(folder.GetId(), file.GetId())),
                     Html(file.GetName()), Html(picture(file.GetSmallIconUrl())),
                     chosen ? QStringLiteral("fileimg_imgdiv_sel") : QStringLiteral("fileimg_imgdiv"));

    cell += QStringLiteral("<div class=\"file_textdiv\"><h1 class=\"file_h1\">") + Html(file.GetName());
    if (QDateTime::currentSecsSinceEpoch() - file.GetDateCreated() < NewForSeconds)
        cell +=
            QStringLiteral(
                "<img style=\"margin-left:7px;height:13px;vertical-align:middle;\" alt=\"%1\" src=\"%2\">")
                .arg(Html(LoadAppString(11617)),
                     Html(picture(QStringLiteral("new_") + GetLanguageCode() + QStringLiteral(".gif"))));
    cell += QStringLiteral("</h1>");
    if (!file.GetDescription().isEmpty())
        cell +=
            QStringLiteral("\n<p class=\"file_p\">") + Html(file.GetDescription()) + QStringLiteral("</p>");

    cell += QStringLiteral("<div class=\"file_text_block_div\">");
    // A size of zero or less leaves the size paragraph out.
    if (file.GetSize() > 0)
        cell += Paragraph(LoadAppString(11611), Html(GalleryPage::SizeText(file.GetSize())));
    if (!file.GetAuthor().isEmpty())
    {
        QString author = Html(file.GetAuthor());
        // With a company the author reads "name, company."; a company without an author is not
        // shown.
        if (!file.GetAuthorCompany().isEmpty())
            author += QStringLiteral(", ") + Html(file.GetAuthorCompany()) + u'.';
        cell += Paragraph(LoadAppString(11612), author);
    }
    if (!file.GetCopyright().isEmpty())
        cell += Paragraph(LoadAppString(11613), Html(file.GetCopyright()));
    // Only a web address opens: a catalogue must not run script or open local files.
    if (IsWebAddress(file.GetDemoUrl()))
        cell +=
            QStringLiteral("\n<p class=\"file_p\"><a href=\"__EMTPY__\" onclick=\"javascript:var newwin = "
                           "window.open('%1','%2', ''); newwin.focus();\">%3</a></p>")
                .arg(ScriptString(file.GetDemoUrl()), ScriptString(LoadAppString(11618)),
                     Html(LoadAppString(11614)));
    cell += QStringLiteral("</div></div></div>");
    return cell;
}
} // namespace

namespace
{
QString ListScript()
{
    // A missing script resource gives an empty string, and Build then inserts nothing.
    QFile file(QStringLiteral(":/scripts/gallery-list.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("<script type=\"text/javascript\">\n") + QString::fromUtf8(file.readAll()) +
           QStringLiteral("</script>\n");
}
} // namespace

namespace GalleryPage
{
QString LoadTemplate(int resourceId)
{
    // For 350 this is "html/350.htm", looked for under GetResourceRoot() first and then as the
    // compiled-in ":/html/350.htm".
    const QString name = QStringLiteral("html/%1.htm").arg(resourceId);
    QFile file(GetResourceRoot() + name);
    if (!file.open(QIODevice::ReadOnly))
        file.setFileName(QStringLiteral(":/") + name);
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

namespace
{
bool StorePicture(const QString& path, const QString& name, const StoreBytes& store)
{
    QFile file(path);
    // Rejects an empty path, anything but a regular file, files over MaxPictureSize and files that
    // cannot be opened; the store is then not called.
    if (path.isEmpty() || !QFileInfo(path).isFile() || file.size() > MaxPictureSize ||
        !file.open(QIODevice::ReadOnly))
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // "jpg" and "jpeg" give JPEG, "gif" gives GIF, and every other lower-cased suffix is labelled
    // PNG.
    QString type = QStringLiteral("image/png");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        type = QStringLiteral("image/jpeg");
    else if (suffix == QLatin1String("gif"))
        type = QStringLiteral("image/gif");
    store(name, file.readAll(), type);
    return true;
}
} // namespace

QString PublishPicture(const QString& path, const QString& prefix, int& count, const StoreBytes& store)
{
    // With prefix "pic", count 2 and "a.JPG" the name is "pic_3.JPG": the name keeps the suffix's
    // case, while the type uses it lower-cased.
    const QString name = QStringLiteral("%1_%2.%3").arg(prefix).arg(count + 1).arg(QFileInfo(path).suffix());
    if (!StorePicture(path, name, store))
        return QStringLiteral("about:blank");
    // The counter moves only on success, so a refused picture leaves no gap in the numbering.
    ++count;
    return name;
}

bool HidesOfflineNotice(bool online)
{
    quint32 localMode = 0;
    // The setting must be read and hold exactly 1; a missing setting or any other value keeps the
    // notice.
    return online || (ReadAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("RunInLocalMode"), localMode) &&
                      localMode == 1);
}

QString SizeText(int size)
{
    // Whole kilobytes, rounded down but at least 1: 500 bytes show as 1, 5000 bytes as 4.
    return FormatResourceText(LoadAppString(9403), {QString::number(std::max(1, size / 1024))});
}

QString MakeLink(const QString& folderId, const QString& fileId)
{
    return QStringLiteral("__FOLDER__") + LinkField(folderId) + QStringLiteral("__A__FILE__") +
           LinkField(fileId) + QStringLiteral("__");
}

QString Build(const QString& pageTemplate, const CConceptTemplateFolder& folder, bool hideAlert,
              const PictureAddress& picture, const QString& chosenFileId)
{
    QString cells = QStringLiteral("<tr>");
    int n = 0;
    for (int index = 0; index < folder.GetChildCount(); ++index)
    {
        const CConceptTemplateBase* child = folder.GetChild(index);
        if (!child->IsFile())
            continue;
        // A new row opens before cells 3, 6, 9, …
        if (n > 0 && n % CellsPerRow == 0)
            cells += QStringLiteral("</tr>\n<tr>");
        // The cast relies on the IsFile check above. An empty chosenFileId marks nothing, not even
        // a file whose id is empty.
        cells += QStringLiteral("\n<td>") +
                 Cell(folder, static_cast<const CConceptTemplateFile&>(*child), n,
                      !chosenFileId.isEmpty() && child->GetId() == chosenFileId, picture) +
                 QStringLiteral("</td>");
        ++n;
    }
    // Pads an unfinished last row: 4 files leave 1 cell in the last row, so 2 empty cells follow;
    // 3 or 0 files add none.
    for (int filled = n % CellsPerRow; filled != 0 && filled < CellsPerRow; ++filled)
        cells += QStringLiteral("<td>&nbsp;</td>");
    cells += QStringLiteral("</tr>");

    QString page = pageTemplate;
    if (const qsizetype head = page.indexOf(QLatin1String("</head>")); head >= 0)
        page.insert(head, ListScript());
    page.replace(QStringLiteral("[ALERT_DISPLAYTYPE]"),
                 hideAlert ? QStringLiteral("none") : QStringLiteral("block"));
    page.replace(QStringLiteral("[FILES_ID]"), QStringLiteral("filetable"));
    page.replace(QStringLiteral("[BAR_BG_URL]"), picture(QStringLiteral("bar_bg.jpg")));
    page.replace(QStringLiteral("[FILE_IMGFRAME_URL]"), picture(QStringLiteral("select_frame.gif")));
    page.replace(QStringLiteral("[FILE_IMGFRAME_DIS_URL]"), picture(QStringLiteral("select_frame_dis.gif")));
    page.replace(QStringLiteral("[FOLDERFILES_ID]"), QString());
    page.replace(QStringLiteral("[FOLDERFILES]"), QString());
    // Last: the cells hold catalogue texts, which must not be taken for placeholders.
    page.replace(QStringLiteral("[FILES]"), cells);
    return page;
}

// Traced on "__FOLDER__f1__A__FILE__a%5Fb__CHOOSE__": the folder field closes at 12 and "__FILE__"
// starts at 15. The id runs from 23 to the "__" at 28 and decodes to "a_b". The tail from 30 is
// "CHOOSE__", so the result is Choose.
LinkKind ParseLink(const QString& url, QString& fileId)
{
    // Cleared first, so every result but Template and Choose leaves it empty.
    fileId.clear();
    if (url.contains(QLatin1String("__EMTPY__")))
        return LinkKind::Empty;
    const qsizetype folder = url.indexOf(QLatin1String("__FOLDER__"));
    if (folder < 0)
        return LinkKind::Other;
    // 10 is the length of "__FOLDER__", and 8 below that of "__FILE__"; each search starts past
    // the marker's own underscores.
    const qsizetype folderEnd = url.indexOf(QLatin1String("__"), folder + 10);
    if (folderEnd < 0)
        return LinkKind::Unclosed;
    const qsizetype file = url.indexOf(QLatin1String("__FILE__"));
    if (file < 0)
        return LinkKind::Template;
    const qsizetype fileEnd = url.indexOf(QLatin1String("__"), file + 8);
    if (fileEnd < 0)
        return LinkKind::Template;
    fileId = QUrl::fromPercentEncoding(url.mid(file + 8, fileEnd - file - 8).toUtf8());
    // Only an exact "CHOOSE__" after the closing "__" counts; any other tail still gives Template.
    return QStringView(url).mid(fileEnd + 2) == ChooseMark ? LinkKind::Choose : LinkKind::Template;
}
} // namespace GalleryPage
