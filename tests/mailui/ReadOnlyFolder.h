#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A folder that the calling thread may not write in for the life of the object, as a read-only
// share is: its write permission is taken away, and root's power to write anyway is set aside on
// the calling thread (capabilities belong to a thread), where the windows of the tests run.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        ::chmod(m_folder.constData(), 0555);
        OverridePermissions(false);
    }
    ~ReadOnlyFolder()
    {
        OverridePermissions(true);
        ::chmod(m_folder.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a file cannot be made there now.
    bool IsReadOnly() const
    {
        const QByteArray probe = m_folder + "/probe";
        const int handle = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (handle < 0)
            return true;
        ::close(handle);
        ::unlink(probe.constData());
        return false;
    }

private:
    // Root writes where the permissions say no unless the thread sets aside CAP_DAC_OVERRIDE.
    static void OverridePermissions(bool allowed)
    {
        if (::geteuid() != 0)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        constexpr unsigned Override = 1u << CAP_DAC_OVERRIDE;
        data[0].effective = allowed ? data[0].effective | Override : data[0].effective & ~Override;
        ::syscall(SYS_capset, &header, data);
    }

    QByteArray m_folder;
};
