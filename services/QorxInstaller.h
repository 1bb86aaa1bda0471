#pragma once

#include "services/PackageFileEntry.h"
#include "services/QorxInstallSettings.h"
#include "services/QorxResultCode.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class CQorxQuery;
class CX2Validator;

// What a working framework on a site holds, as it tells it: the database it uses and the figures of
// its services (-1 where a service is missing or tells none).
struct QorxInstalledFramework
{
    int version{0};
    QString databaseServer;
    QString databaseName;
    int newsletters{-1};
    int links{-1};
    int opens{-1};
    int clicks{-1};
    int mailingLists{-1};
    int subscribers{-1};
};

// The client of the server framework on the user's web site: each query is one GET whose XML
// reply is parsed into a document, each operation answers a QorxResultCode. It also reads the
// framework's local package files and fills their placeholders. It keeps nothing between calls:
// any instance serves.
class CQorxInstaller
{
public:
    using PlaceholderMap = std::map<QString, QString>;
    using IdNameMap = std::map<QString, QString>;

    // The shortest administrator password an installation accepts.
    static constexpr int MinAdminPasswordLength = 8;
    // Replies are bounded: a longer one fails the request.
    static constexpr qint64 MaxReplySize = qint64(16) * 1024 * 1024;
    static constexpr qint64 MaxLocalFileSize = qint64(32) * 1024 * 1024;

    virtual ~CQorxInstaller() = default;

    // GETs an http or https address and parses the reply into the (empty) document.
    QorxResultCode FetchXml(CX2Validator& document, const QString& address);
    // The reply's text as FetchXml reads it, unparsed.
    QorxResultCode FetchText(QString& text, const QString& address);
    // codePage: 65001 after a UTF-8 byte-order mark (then hadBom) or for text that is UTF-8 by
    // TextEncoding::IsUtf8Text, else 0 for the ANSI code page.
    QorxResultCode ReadTextFile(const QString& path, int& codePage, QString& text, bool* hadBom = nullptr);
    QorxResultCode LoadXmlFile(CX2Validator& document, const QString& path);
    // Replaces each "[KEY]" whose upper-cased key the map holds by its value.
    QString ReplacePlaceholders(const PlaceholderMap& placeholders, QString text);

    // An empty system name stands for the framework itself ("qorxsystem").
    QorxResultCode GetStatus(const QString& systemName, const QString& adminUrl, const QString& user,
                             const QString& password, QString& packageId, int& packageVersion);
    QorxResultCode GetServiceUrl(const QString& adminUrl, const QString& packageName, const QString& user,
                                 const QString& password, QString& serviceUrl);
    QorxResultCode InitSystem(const QString& adminUrl, const QString& systemName, const QString& user,
                              const QString& password);

    // Statistics service "ws_stats_newsletter".
    QorxResultCode AddChannelGroup(const QString& adminUrl, const QString& user, const QString& password,
                                   const QString& groupId, const QString& groupName);
    QorxResultCode AddChannel(const QString& adminUrl, const QString& user, const QString& password,
                              const QString& groupId, const QString& channelId, const QString& channelName);
    QorxResultCode AddTracker(const QString& adminUrl, const QString& user, const QString& password,
                              const QString& channelId, const QString& trackerId, const QString& trackerName,
                              const QString& trackerUrl);
    // Fills tracker id to tracker address; the map is not cleared first.
    QorxResultCode GetAllTrackers(const QString& adminUrl, const QString& user, const QString& password,
                                  const QString& channelId, IdNameMap& trackers);

    // A newsletter's place among the statistics: its group and its own channel.
    struct TrackerChannel
    {
        QString groupId;
        QString groupName;
        QString channelId;
        QString channelName;
    };
    // Adds the group and the channel again, then a tracker for each link whose target the channel
    // does not know yet; fills link (the href as the layout holds it) to what the link carries as
    // its tracker: the site's key for it (the id with the target, signed by the site, so that the
    // link reaches its target even when the site's statistics lose the tracker) or, from a site
    // that gives no key, the id. The framework is asked for the service once.
    QorxResultCode RegisterLinkTrackers(const QString& adminUrl, const QString& user, const QString& password,
                                        const TrackerChannel& channel, const QStringList& links,
                                        IdNameMap& trackerByLink);

    // Mailing-list service "ws_mailinglist".
    QorxResultCode AddMailingList(const QString& adminUrl, const QString& user, const QString& password,
                                  const QString& listId, const QString& listName);
    // Fills list id to list name; the map is not cleared first.
    QorxResultCode GetAllMailingLists(const QString& adminUrl, const QString& user, const QString& password,
                                      IdNameMap& lists);

    // What the working framework at the admin address holds: 0 when it answered with its
    // database in place, else the code of its status query.
    QorxResultCode ReadInstalledFramework(const QString& adminUrl, const QString& user,
                                          const QString& password, QorxInstalledFramework& framework);

    // Uploads one package described by its manifest to the site and makes sure it answers. An
    // administrator password under MinAdminPasswordLength characters is refused before anything
    // is sent; a database the package cannot open ends it with NoDatabaseConnection.
    QorxResultCode InstallPackage(const QString& manifestPath, const QorxInstallSettings& settings);

private:
    struct ServiceCommand
    {
        QString package;
        QString type;
        QString command;
        std::function<void(CQorxQuery&)> addParameters;
    };

    static ServiceCommand ChannelGroupAdd(const QString& groupId, const QString& groupName);
    static ServiceCommand ChannelAdd(const QString& groupId, const QString& channelId,
                                     const QString& channelName);
    static ServiceCommand TrackerAdd(const QString& channelId, const QString& trackerId,
                                     const QString& trackerName, const QString& trackerUrl);
    static ServiceCommand ChannelGetAllTrackers(const QString& channelId);

    // Finds the service, sends the command and checks its reply element.
    QorxResultCode RunServiceCommand(const QString& adminUrl, const QString& user, const QString& password,
                                     const ServiceCommand& command, CX2Validator& reply);
    // The same at a service already found.
    QorxResultCode RunServiceCommandAt(const QString& serviceUrl, const QString& user,
                                       const QString& password, const ServiceCommand& command,
                                       CX2Validator& reply);
    // The figures of a service's status reply ("contents"), by name; empty when it tells none.
    std::map<QString, int> ReadServiceContents(const QString& adminUrl, const QString& package,
                                               const QString& user, const QString& password);
    QorxResultCode UploadPackageFile(const QString& manifestFolder, const PackageFileEntry& entry,
                                     const PlaceholderMap& placeholders, const QorxInstallSettings& settings);
};
