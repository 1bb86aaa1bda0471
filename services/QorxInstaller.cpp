/*
 * Talks to a remote web framework through query addresses and installs its packages by FTP. Every
 * request address comes from CQorxQuery, is fetched by FetchText and FetchXml, and has its reply
 * checked by a QorxReply reader. A result other than Success stops the caller and is passed back
 * unchanged. Service commands go through GetServiceUrl: it checks the framework's status, finds
 * the package's script among the installed packages and checks that service's own status.
 * InstallPackage reads a manifest and fills the flagged files' placeholders from the manifest's
 * defaults and the settings. It then uploads each file and initialises the system when its status
 * is not yet good.
 */
#include "services/QorxInstaller.h"

#include "base/AnsiCodePage.h"
#include "base/INetFile.h"
#include "base/TextEncoding.h"
#include "ndb/NdbBase.h"
#include "services/FileSync.h"
#include "services/PackageManifest.h"
#include "services/QorxQuery.h"
#include "services/QorxReply.h"
#include "services/QorxText.h"
#include "services/WebAddress.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2TransformXmlFennick.h"
#include "x2/X2Validator.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

namespace
{
const QString StatisticsPackage = QStringLiteral("ws_stats_newsletter");
const QString MailingListPackage = QStringLiteral("ws_mailinglist");

// The values of the settings that fill every package, whatever the manifest's defaults say.
void AddSettingsValues(CQorxInstaller::PlaceholderMap& placeholders, const QorxInstallSettings& settings)
{
    placeholders[QStringLiteral("QORXSYSTEM_UI_DBSERVER")] = settings.databaseServerUrl;
    placeholders[QStringLiteral("QORXSYSTEM_UI_DBDATABASE")] = settings.databaseName;
    placeholders[QStringLiteral("QORXSYSTEM_UI_DBUSERNAME")] = settings.databaseUserName;
    placeholders[QStringLiteral("QORXSYSTEM_UI_DBPASSWORD")] = settings.databasePassword;
    placeholders[QStringLiteral("QORXSYSTEM_UI_SMTPSERVER")] = settings.smtpServer;
    placeholders[QStringLiteral("QORXSYSTEM_UI_SMTPUSERNAME")] = settings.smtpUserName;
    // The SMTP user name and password each fill two keys, the SMTP one and the MAIL one.
    placeholders[QStringLiteral("QORXSYSTEM_UI_MAILUSERNAME")] = settings.smtpUserName;
    placeholders[QStringLiteral("QORXSYSTEM_UI_SMTPPASSWORD")] = settings.smtpPassword;
    placeholders[QStringLiteral("QORXSYSTEM_UI_MAILPASSWORD")] = settings.smtpPassword;
    placeholders[QStringLiteral("QORXSYSTEM_UI_ADMINUSERNAME")] = settings.adminUserName;
    placeholders[QStringLiteral("QORXSYSTEM_UI_ADMINPASSWORD")] = settings.adminPassword;
    placeholders[QStringLiteral("QORXSYSTEM_UI_ADMINEMAIL")] = settings.adminEmail;
    placeholders[QStringLiteral("QORXSYSTEM_UI_WEBSITEURL")] = settings.websiteUrl;
}

// A key goes into every copy's link as it stands: it must begin with its tracker's id and hold
// nothing that means something in an address or in markup.
bool IsLinkKeyOf(const QString& key, const QString& id)
{
    static const QRegularExpression linkSafe(QStringLiteral("^[A-Za-z0-9{}_.\\-]+$"));
    // With id "abc", "abc.x-7" passes, while "abc.x&y" (markup character) and "xyz.1" (other id)
    // fail.
    return key.startsWith(id + QLatin1Char('.')) && linkSafe.match(key).hasMatch();
}

} // namespace

QorxResultCode CQorxInstaller::FetchXml(CX2Validator& document, const QString& address)
{
    QString text;
    const QorxResultCode fetched = FetchText(text, address);
    if (fetched != QorxResult::Success)
        return fetched;
    // A fetch failure keeps its own code; only a reply that does not parse becomes ReplyNotUsable.
    return document.Parse(text, CX2TransformXmlFennick()) ? QorxResult::Success : QorxResult::ReplyNotUsable;
}

QorxResultCode CQorxInstaller::FetchText(QString& text, const QString& address)
{
    try
    {
        CWebAddress target;
        // An address that cannot be split into host, port and path fails before any request is
        // sent.
        if (!CWebAddress::Crack(address, target))
            return QorxResult::AddressNotParsable;
        CINetFile request;
        request.SetMaxBodySize(MaxReplySize);
        if (!request.SendRequest(target.GetHost(), target.GetPathWithQuery(), QString(), target.GetPort(),
                                 target.IsSecure()))
            return QorxResult::RequestFailed;
        const int status = request.GetStatusCode();
        // Any status outside 200–299, redirects included, is a failure, and the body is read only
        // after this check.
        if (status < 200 || status > 299)
            return QorxResult::RequestFailed;
        request.ReadResponse();
        text = request.GetResponseText();
        request.Close();
        return QorxResult::Success;
    }
    catch (...)
    {
        // Any exception while sending or reading becomes RequestFailed, and text is then left as
        // it was.
        return QorxResult::RequestFailed;
    }
}

QorxResultCode CQorxInstaller::ReadTextFile(const QString& path, int& codePage, QString& text, bool* hadBom)
{
    // Reset first, so the flag is false on every failure path.
    if (hadBom)
        *hadBom = false;
    try
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QorxResult::FileNotOpened;
        // The size is checked before reading; a larger file is refused without reading it.
        if (file.size() > MaxLocalFileSize)
            return QorxResult::FileReadFailed;
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return QorxResult::FileReadFailed;
        file.close();

        int page = 0;
        // A file of the mark alone is read as ANSI text, mark included.
        if (bytes.size() >= 4 && bytes.startsWith("\xEF\xBB\xBF"))
        {
            // 65001 is the UTF-8 code page. The three mark bytes are dropped from the text, so "EF
            // BB BF 41" reads as "A" with hadBom set.
            page = 65001;
            bytes.remove(0, 3);
            if (hadBom)
                *hadBom = true;
        }
        else if (!bytes.startsWith("\xEF\xBB\xBF") && TextEncoding::IsUtf8Text(bytes))
        {
            // Without a mark, the bytes are taken as UTF-8 only when they pass the UTF-8 test;
            // otherwise they are read as ANSI and codePage stays 0.
            page = 65001;
        }
        const QString converted = page == 65001 ? QString::fromUtf8(bytes) : AnsiCodePage::ToText(bytes);
        // An empty file, or one that converts to nothing, is refused; codePage and text are
        // written only on success.
        if (converted.isEmpty())
            return QorxResult::ReplyNotUsable;
        text = converted;
        codePage = page;
        return QorxResult::Success;
    }
    catch (...)
    {
        return QorxResult::FileReadFailed;
    }
}

QorxResultCode CQorxInstaller::LoadXmlFile(CX2Validator& document, const QString& path)
{
    int codePage = 0;
    QString text;
    const QorxResultCode read = ReadTextFile(path, codePage, text);
    if (read != QorxResult::Success)
        return read;
    try
    {
        // A parse that throws counts as a read failure, one that returns false as an unusable
        // reply.
        return document.Parse(text, CX2TransformXmlFennick()) ? QorxResult::Success
                                                              : QorxResult::ReplyNotUsable;
    }
    catch (...)
    {
        return QorxResult::FileReadFailed;
    }
}

QString CQorxInstaller::ReplacePlaceholders(const PlaceholderMap& placeholders, QString text)
{
    QString result;
    qsizetype position = 0;
    for (;;)
    {
        // Scans left to right. Text without a "[", or a "[" with no "]" after it, is copied
        // unchanged from there to the end.
        const qsizetype open = text.indexOf(QLatin1Char('['), position);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            break;
        result += QStringView(text).mid(position, open - position);
        // The key between the brackets goes through QorxText::UpperKey before lookup. With DBNAME
        // mapped to "news", "x=[DBNAME];" becomes "x=news;", and "[a [DBNAME]" becomes "[a news".
        const auto found = placeholders.find(QorxText::UpperKey(text.mid(open + 1, close - open - 1)));
        if (found != placeholders.end())
        {
            result += found->second;
            // Scanning resumes past the "]", and the value goes to result, not text, so a value
            // holding brackets is never filled in turn.
            position = close + 1;
        }
        else
        {
            // Only the bracket is taken: a known key inside "[unknown [KEY]" is still filled.
            result += QLatin1Char('[');
            position = open + 1;
        }
    }
    result += QStringView(text).mid(position);
    return result;
}

QorxResultCode CQorxInstaller::GetStatus(const QString& systemName, const QString& adminUrl,
                                         const QString& user, const QString& password, QString& packageId,
                                         int& packageVersion)
{
    // The framework's own status query ("admin", "getstatus"); systemName is empty when the
    // framework itself is asked.
    const CQorxQuery query(adminUrl, user, password, QStringLiteral("admin"), QStringLiteral("getstatus"));
    CX2Validator reply;
    // Success tests as false, so any other code is returned as it is.
    if (const QorxResultCode fetched = FetchXml(reply, query.GetAddress()))
        return fetched;
    return QorxReply::ReadStatus(reply, systemName, packageId, packageVersion);
}

QorxResultCode CQorxInstaller::GetServiceUrl(const QString& adminUrl, const QString& packageName,
                                             const QString& user, const QString& password,
                                             QString& serviceUrl)
{
    QString packageId;
    int packageVersion = 0;
    // First request of three: the framework must answer before its packages are listed. The id and
    // version read here are overwritten below and not returned.
    if (const QorxResultCode framework =
            GetStatus(QString(), adminUrl, user, password, packageId, packageVersion))
        return framework;

    const CQorxQuery query(adminUrl, user, password, QStringLiteral("admin"),
                           QStringLiteral("getinstalledpackages"));
    CX2Validator reply;
    if (const QorxResultCode fetched = FetchXml(reply, query.GetAddress()))
        return fetched;
    QString script;
    if (const QorxResultCode listed = QorxReply::ReadInstalledPackages(reply, packageName, script))
        return listed;

    const QString address = adminUrl.left(adminUrl.lastIndexOf(QLatin1Char('/')) + 1) + script;
    // The service must answer for itself, with its database and tables in place.
    if (const QorxResultCode service =
            GetStatus(packageName, address, user, password, packageId, packageVersion))
        return service;
    // Written only when all three requests succeed.
    serviceUrl = address;
    return QorxResult::Success;
}

QorxResultCode CQorxInstaller::InitSystem(const QString& adminUrl, const QString& systemName,
                                          const QString& user, const QString& password)
{
    const CQorxQuery query(adminUrl, user, password, QStringLiteral("admin"), QStringLiteral("init"));
    CX2Validator reply;
    if (const QorxResultCode fetched = FetchXml(reply, query.GetAddress()))
        return fetched;
    return QorxReply::ReadInit(reply, systemName);
}

CQorxInstaller::ServiceCommand CQorxInstaller::ChannelGroupAdd(const QString& groupId,
                                                               const QString& groupName)
{
    // The parameters are added by a lambda that captures its arguments by value, so the command
    // stays usable after this call returns. statid is always sent as 1.
    return {StatisticsPackage, QStringLiteral("stats"), QStringLiteral("channelgroupadd"),
            [=](CQorxQuery& query)
            {
                query.AddNumber(QStringLiteral("statid"), 1)
                    .Add(QStringLiteral("channelgroupid"), groupId)
                    .Add(QStringLiteral("channelgroupname"), groupName);
            }};
}

CQorxInstaller::ServiceCommand CQorxInstaller::ChannelAdd(const QString& groupId, const QString& channelId,
                                                          const QString& channelName)
{
    return {StatisticsPackage, QStringLiteral("stats"), QStringLiteral("channeladd"),
            [=](CQorxQuery& query)
            {
                query.Add(QStringLiteral("channelgroupid"), groupId)
                    .Add(QStringLiteral("channelid"), channelId)
                    .Add(QStringLiteral("channelname"), channelName);
            }};
}

CQorxInstaller::ServiceCommand CQorxInstaller::TrackerAdd(const QString& channelId, const QString& trackerId,
                                                          const QString& trackerName,
                                                          const QString& trackerUrl)
{
    return {StatisticsPackage, QStringLiteral("stats"), QStringLiteral("trackeradd"),
            [=](CQorxQuery& query)
            {
                query.Add(QStringLiteral("channelid"), channelId)
                    .Add(QStringLiteral("trackerid"), trackerId)
                    .Add(QStringLiteral("trackername"), trackerName)
                    .Add(QStringLiteral("trackerurl"), trackerUrl);
            }};
}

CQorxInstaller::ServiceCommand CQorxInstaller::ChannelGetAllTrackers(const QString& channelId)
{
    return {StatisticsPackage, QStringLiteral("stats"), QStringLiteral("channelgetalltrackers"),
            [=](CQorxQuery& query) { query.Add(QStringLiteral("channelid"), channelId); }};
}

QorxResultCode CQorxInstaller::AddChannelGroup(const QString& adminUrl, const QString& user,
                                               const QString& password, const QString& groupId,
                                               const QString& groupName)
{
    CX2Validator reply;
    // Each of these one-command helpers resolves the service address afresh and discards the
    // reply.
    return RunServiceCommand(adminUrl, user, password, ChannelGroupAdd(groupId, groupName), reply);
}

QorxResultCode CQorxInstaller::AddChannel(const QString& adminUrl, const QString& user,
                                          const QString& password, const QString& groupId,
                                          const QString& channelId, const QString& channelName)
{
    CX2Validator reply;
    return RunServiceCommand(adminUrl, user, password, ChannelAdd(groupId, channelId, channelName), reply);
}

QorxResultCode CQorxInstaller::AddTracker(const QString& adminUrl, const QString& user,
                                          const QString& password, const QString& channelId,
                                          const QString& trackerId, const QString& trackerName,
                                          const QString& trackerUrl)
{
    CX2Validator reply;
    return RunServiceCommand(adminUrl, user, password,
                             TrackerAdd(channelId, trackerId, trackerName, trackerUrl), reply);
}

QorxResultCode CQorxInstaller::GetAllTrackers(const QString& adminUrl, const QString& user,
                                              const QString& password, const QString& channelId,
                                              IdNameMap& trackers)
{
    CX2Validator reply;
    const QorxResultCode result =
        RunServiceCommand(adminUrl, user, password, ChannelGetAllTrackers(channelId), reply);
    // Trackers are collected as id → tracker address, and only after a successful command.
    if (result == QorxResult::Success)
        QorxReply::CollectItems(reply, QStringLiteral("tracker"), QStringLiteral("trackerid"),
                                QStringLiteral("trackerurl"), trackers);
    return result;
}

QorxResultCode CQorxInstaller::RegisterLinkTrackers(const QString& adminUrl, const QString& user,
                                                    const QString& password, const TrackerChannel& channel,
                                                    const QStringList& links, IdNameMap& trackerByLink)
{
    // The framework is asked for the service once; every command then goes to it directly, so a
    // newsletter of many links costs one request per new link, not four.
    QString serviceUrl;
    // A failure to find the service ends the call before anything is added, and trackerByLink is
    // untouched.
    if (const QorxResultCode found = GetServiceUrl(adminUrl, StatisticsPackage, user, password, serviceUrl))
        return found;
    const auto run = [&](const ServiceCommand& command, CX2Validator& reply)
    { return RunServiceCommandAt(serviceUrl, user, password, command, reply); };
    CX2Validator groupReply, channelReply, trackersReply;
    // The group and the channel are sent on every call, before the trackers are listed; a refusal
    // of either ends the call.
    if (const QorxResultCode added = run(ChannelGroupAdd(channel.groupId, channel.groupName), groupReply))
        return added;
    if (const QorxResultCode added =
            run(ChannelAdd(channel.groupId, channel.channelId, channel.channelName), channelReply))
        return added;
    if (const QorxResultCode listed = run(ChannelGetAllTrackers(channel.channelId), trackersReply))
        return listed;
    // Two maps of the same trackers: id → address and id → key. byTarget below inverts the first
    // so a link's target finds its existing tracker.
    IdNameMap existing, keys;
    QorxReply::CollectItems(trackersReply, QStringLiteral("tracker"), QStringLiteral("trackerid"),
                            QStringLiteral("trackerurl"), existing);
    QorxReply::CollectItems(trackersReply, QStringLiteral("tracker"), QStringLiteral("trackerid"),
                            QStringLiteral("trackerkey"), keys);
    std::map<QString, QString> byTarget;
    for (const auto& [id, target] : existing)
        byTarget[target] = id;
    for (const QString& link : links)
    {
        // The site sends a reader to where the browser would have gone: the href as markup holds
        // it has its character references ("&amp;") decoded. Each new target gets one tracker,
        // also when several anchors share it.
        const QString target = DecodeCharacterReferences(link);
        // operator[] inserts an empty id for a target not yet known. The reference stays valid
        // because std::map does not move its elements on insertion, so the id set below also
        // serves later links to the same target.
        QString& id = byTarget[target];
        if (id.isEmpty())
        {
            id = ndb::CNdbBase::CreateGuidString();
            CX2Validator reply;
            // The new tracker's name and address are both the decoded target. A failure returns at
            // once, leaving trackerByLink with only the links handled so far.
            if (const QorxResultCode added = run(TrackerAdd(channel.channelId, id, target, target), reply))
                return added;
            // The key comes from the reply element named package_type_command, as
            // RunServiceCommandAt checks it.
            keys[id] = QorxReply::ReadAttribute(reply, QStringLiteral("ws_stats_newsletter_stats_trackeradd"),
                                                QStringLiteral("trackerkey"));
        }
        // The link as given, not its decoded target, is the result's key. Its value is the
        // tracker's key when that passes IsLinkKeyOf, else the tracker id itself.
        trackerByLink[link] = IsLinkKeyOf(keys[id], id) ? keys[id] : id;
    }
    return QorxResult::Success;
}

QorxResultCode CQorxInstaller::AddMailingList(const QString& adminUrl, const QString& user,
                                              const QString& password, const QString& listId,
                                              const QString& listName)
{
    CX2Validator reply;
    return RunServiceCommand(adminUrl, user, password,
                             {MailingListPackage, QStringLiteral("list"), QStringLiteral("mailinglistadd"),
                              [&](CQorxQuery& query) {
                                  query.Add(QStringLiteral("channelgroupid"), listId)
                                      .Add(QStringLiteral("channelgroupname"), listName);
                              }},
                             reply);
}

QorxResultCode CQorxInstaller::GetAllMailingLists(const QString& adminUrl, const QString& user,
                                                  const QString& password, IdNameMap& lists)
{
    CX2Validator reply;
    const QorxResultCode result = RunServiceCommand(
        adminUrl, user, password,
        {MailingListPackage, QStringLiteral("list"), QStringLiteral("mailinglistgetall"), [](CQorxQuery&) {}},
        reply);
    if (result == QorxResult::Success)
        QorxReply::CollectItems(reply, QStringLiteral("channelgroup"), QStringLiteral("channelgroupid"),
                                QStringLiteral("channelgroupname"), lists);
    return result;
}

QorxResultCode CQorxInstaller::RunServiceCommand(const QString& adminUrl, const QString& user,
                                                 const QString& password, const ServiceCommand& command,
                                                 CX2Validator& reply)
{
    QString serviceUrl;
    if (const QorxResultCode found = GetServiceUrl(adminUrl, command.package, user, password, serviceUrl))
        return found;
    return RunServiceCommandAt(serviceUrl, user, password, command, reply);
}

QorxResultCode CQorxInstaller::RunServiceCommandAt(const QString& serviceUrl, const QString& user,
                                                   const QString& password, const ServiceCommand& command,
                                                   CX2Validator& reply)
{
    CQorxQuery query(serviceUrl, user, password, command.type, command.command);
    command.addParameters(query);
    if (const QorxResultCode fetched = FetchXml(reply, query.GetAddress()))
        return fetched;
    // For TrackerAdd the element checked is "ws_stats_newsletter_stats_trackeradd".
    return QorxReply::ReadServiceReply(reply, command.package + QLatin1Char('_') + command.type +
                                                  QLatin1Char('_') + command.command);
}

QorxResultCode CQorxInstaller::ReadInstalledFramework(const QString& adminUrl, const QString& user,
                                                      const QString& password,
                                                      QorxInstalledFramework& framework)
{
    const CQorxQuery query(adminUrl, user, password, QStringLiteral("admin"), QStringLiteral("getstatus"));
    CX2Validator reply;
    if (const QorxResultCode fetched = FetchXml(reply, query.GetAddress()))
        return fetched;
    QString packageId;
    // Only the framework's status decides the result; the figures below never fail the call.
    if (const QorxResultCode status = QorxReply::ReadStatus(reply, QString(), packageId, framework.version))
        return status;
    framework.databaseServer =
        QorxReply::ReadAttribute(reply, QStringLiteral("database"), QStringLiteral("server"));
    framework.databaseName =
        QorxReply::ReadAttribute(reply, QStringLiteral("database"), QStringLiteral("name"));
    const auto figure = [](const std::map<QString, int>& figures, const char* name)
    {
        const auto found = figures.find(QString::fromLatin1(name));
        // A figure the service did not report, or a service that could not be reached, is -1.
        return found == figures.end() ? -1 : found->second;
    };
    const std::map<QString, int> statistics =
        ReadServiceContents(adminUrl, StatisticsPackage, user, password);
    framework.newsletters = figure(statistics, "channels");
    framework.links = figure(statistics, "trackers");
    framework.opens = figure(statistics, "opens");
    framework.clicks = figure(statistics, "clicks");
    const std::map<QString, int> lists = ReadServiceContents(adminUrl, MailingListPackage, user, password);
    framework.mailingLists = figure(lists, "lists");
    framework.subscribers = figure(lists, "subscribers");
    return QorxResult::Success;
}

std::map<QString, int> CQorxInstaller::ReadServiceContents(const QString& adminUrl, const QString& package,
                                                           const QString& user, const QString& password)
{
    QString serviceUrl;
    // Every failure gives an empty map, so the caller sees -1 for each figure of that service.
    if (GetServiceUrl(adminUrl, package, user, password, serviceUrl) != QorxResult::Success)
        return {};
    const CQorxQuery query(serviceUrl, user, password, QStringLiteral("admin"), QStringLiteral("getstatus"));
    CX2Validator reply;
    if (FetchXml(reply, query.GetAddress()) != QorxResult::Success)
        return {};
    return QorxReply::ReadNumbers(reply, QStringLiteral("contents"));
}

QorxResultCode CQorxInstaller::InstallPackage(const QString& manifestPath,
                                              const QorxInstallSettings& settings)
{
    // Scripts that answer an empty or guessable password put every reader's address in the open.
    if (settings.adminPassword.size() < MinAdminPasswordLength)
        return QorxResult::AdminPasswordTooShort;
    CX2Validator document;
    // Any load failure is reported as ManifestNotLoadable, whatever ReadTextFile or the parser
    // said.
    if (LoadXmlFile(document, manifestPath) != QorxResult::Success)
        return QorxResult::ManifestNotLoadable;
    const qsizetype slash = manifestPath.lastIndexOf(QLatin1Char('/'));
    // The manifest's folder is found by a forward slash, so a path with only backslashes is
    // refused.
    if (slash < 0)
        return QorxResult::ManifestWithoutFolder;
    CPackageManifest manifest;
    if (!manifest.Read(document))
        return QorxResult::ManifestWithoutPackage;
    if (!manifest.HasOnlyRelativePaths())
        return QorxResult::ManifestNotLoadable;

    QString packageId;
    int installedVersion = 0;
    // Only a successful status with a higher installed version refuses; an equal or older version,
    // or no answer at all, goes on to install.
    if (GetStatus(manifest.GetFamily(), settings.serviceUrl, settings.adminUserName, settings.adminPassword,
                  packageId, installedVersion) == QorxResult::Success &&
        installedVersion > manifest.GetVersion())
        return QorxResult::NewerVersionInstalled;

    // The manifest's defaults come first and the settings overwrite their keys.
    PlaceholderMap placeholders = manifest.GetDefaults();
    AddSettingsValues(placeholders, settings);
    for (const auto& [key, value] : placeholders)
    {
        // Every value is checked before any upload, so a multi-line value stops the install with
        // nothing sent.
        if (!QorxText::IsSingleLine(value))
            return QorxResult::SettingNotSendable;
    }

    const QString manifestFolder = manifestPath.left(slash + 1);
    // Files upload in manifest order; the first failure stops the install and leaves the files
    // already sent in place.
    for (const PackageFileEntry& entry : manifest.GetFiles())
    {
        if (const QorxResultCode uploaded = UploadPackageFile(manifestFolder, entry, placeholders, settings))
            return uploaded;
    }

    const auto status = [&]
    {
        return GetStatus(manifest.GetFamily(), settings.serviceUrl, settings.adminUserName,
                         settings.adminPassword, packageId, installedVersion);
    };
    // A system that already answers well needs no initialisation.
    if (status() == QorxResult::Success)
        return QorxResult::Success;
    if (const QorxResultCode initialised = InitSystem(settings.serviceUrl, manifest.GetFamily(),
                                                      settings.adminUserName, settings.adminPassword))
    {
        // A refused initialisation is most often a database that cannot be opened: say so.
        return status() == QorxResult::NoDatabaseConnection ? QorxResult::NoDatabaseConnection : initialised;
    }
    // After a successful initialisation the result is a fresh status query.
    return status();
}

QorxResultCode CQorxInstaller::UploadPackageFile(const QString& manifestFolder, const PackageFileEntry& entry,
                                                 const PlaceholderMap& placeholders,
                                                 const QorxInstallSettings& settings)
{
    QString remotePath = settings.ftpRemoteDirectory + QLatin1String("/admin/") + entry.destination;
    // "/www/" + "/admin/" + "js/a.js" gives "/www//admin/js/a.js", collapsed to
    // "/www/admin/js/a.js", which splits below into folder "/www/admin/js" and name "a.js".
    remotePath.replace(QLatin1String("//"), QLatin1String("/"));
    QString localPath = manifestFolder + entry.source;
    localPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype cut = remotePath.lastIndexOf(QLatin1Char('/'));
    const QString remoteFolder = remotePath.left(cut);
    const QString remoteName = remotePath.mid(cut + 1);

    // Files without the flag are sent byte for byte from the local copy.
    if (!(entry.flags & PackageFileEntry::FillPlaceholders))
    {
        return CFileSync::UploadFile(settings.ftpServer, settings.ftpPort, settings.ftpUserName,
                                     settings.ftpPassword, localPath, remoteFolder, remoteName)
                   ? QorxResult::Success
                   : QorxResult::UploadFailed;
    }

    int codePage = 0;
    QString text;
    bool hadBom = false;
    if (const QorxResultCode read = ReadTextFile(localPath, codePage, text, &hadBom))
        return read;
    // The filled text is always sent as UTF-8, whatever code page the source was read in.
    QByteArray bytes = ReplacePlaceholders(placeholders, text).toUtf8();
    if (bytes.isEmpty())
        return QorxResult::FilledFileEmpty;
    // The mark is put back only when the source had one.
    if (hadBom)
        bytes.prepend("\xEF\xBB\xBF");
    // The result is not looked at: the upload below tells whether the folder is there.
    CFileSync::CreateRemoteFolders(settings.ftpServer, settings.ftpPort, settings.ftpUserName,
                                   settings.ftpPassword, remoteFolder);
    return CFileSync::UploadBuffer(settings.ftpServer, settings.ftpPort, settings.ftpUserName,
                                   settings.ftpPassword, remoteFolder, remoteName, bytes)
               ? QorxResult::Success
               : QorxResult::UploadFailed;
}
