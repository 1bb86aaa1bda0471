#include "support/CaseBound.h"
#include "support/GuardedFifo.h"

#include <QTemporaryDir>

#include <poll.h>

#include <gtest/gtest.h>

// Code that opens the FIFO again and again, as a store that looks before it reads does: once the
// guard's patience is over, it answers every open with an end of file, not only the first.
TEST(GuardedFifo, AnswersEveryOpenAfterItsPatience)
{
    const QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("pipe")));
    GuardedFifo fifo(QFile::decodeName(path), std::chrono::seconds(1));
    ASSERT_TRUE(fifo.IsMade());
    for (int open = 1; open <= 3; ++open)
    {
        SCOPED_TRACE(open);
        // Opened without waiting, so that a guard that stops answering fails the case instead of
        // hanging it: the guard's writer, come and gone without a byte, shows as a hang-up.
        const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        pollfd end{reader, POLLIN, 0};
        EXPECT_EQ(::poll(&end, 1, CaseBound::RemainingMs()), 1) << "no answer";
        EXPECT_EQ(end.revents, POLLHUP);
        ::close(reader);
    }
    EXPECT_TRUE(fifo.WaitedOn());
}
