#pragma once

#include <QString>

// Why an FTP operation failed, as the server or the network told it.
struct FtpFailure
{
    enum class Kind
    {
        None,
        NameNotFound,
        Refused,
        Unreachable,
        TimedOut,
        Closed,
        // The server said no: its reply is kept.
        Reply,
        Other,
    };

    Kind kind{Kind::None};
    // The server's last reply line for Reply; the transfer library's own words for Other, empty
    // when the transfer could not even be set up.
    QString reply;
    // The system's error code for Unreachable.
    int systemError{0};
    // How long the silence lasted for TimedOut.
    qint64 waitedMs{0};
};
