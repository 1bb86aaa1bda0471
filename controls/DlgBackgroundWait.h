#pragma once

#include "platform/ui/BackgroundCall.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ProgressCtrl.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What a worker of CDlgBackgroundWait reports while it runs, and how it learns that the person
// gave up. Shared between the worker and the window; either may outlive the other.
class BackgroundProgress
{
public:
    void SetRange(qint64 total) { m_total = total; }
    void SetPosition(qint64 done) { m_done = done; }
    void SetStatus(const QString& status)
    {
        const std::lock_guard lock(m_mutex);
        m_status = status;
    }
    qint64 Range() const { return m_total; }
    qint64 Position() const { return m_done; }
    QString Status() const
    {
        const std::lock_guard lock(m_mutex);
        return m_status;
    }
    // Set when the person aborts: a worker with several steps stops before the next one.
    bool IsAborted() const { return m_aborted; }
    void Abort() { m_aborted = true; }
    // For a reader that looks at a stop of its own between its steps.
    const std::atomic<bool>* AbortFlag() const { return &m_aborted; }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_aborted{false};
    mutable std::mutex m_mutex;
    QString m_status;
};

// A small modal window (status line, bar, Abort) over a window whose command must wait for the
// network: the work runs on a worker, the windows behind keep painting, and Abort, Escape or the
// close box give up at once. The command's code keeps its order (ask, wait, go on) without
// holding the UI thread. The work captures only copies: after an abort it ends on its own and
// its result is dropped.
class CDlgBackgroundWait : public CDialog
{
public:
    CDlgBackgroundWait(CWnd* parent, const QString& caption, const QString& status);
    ~CDlgBackgroundWait() override;

    // The result, or nothing when the person aborted. Each tick of the window (and the end)
    // hands the progress to onTick on the UI thread, for a caller that shows it itself.
    template <class Result>
    std::optional<Result> Run(std::function<Result(BackgroundProgress&)> work,
                              std::function<void(const BackgroundProgress&)> onTick = {})
    {
        std::optional<Result> result;
        m_onTick = std::move(onTick);
        m_start = [this, &result, work = std::move(work), progress = m_progress]
        {
            m_call.Start<Result>([work, progress] { return work(*progress); },
                                 [this, &result](Result answer)
                                 {
                                     result = std::move(answer);
                                     Finish();
                                 });
        };
        if (DoModal() != IDOK)
            return std::nullopt;
        return result;
    }

    // Waits for something that reports on the UI thread itself (a page the engine loads): start
    // runs once the window shows and begins it, and the window ends when the finish it was handed
    // is called. False when the person aborted; finish does nothing after that.
    bool Await(std::function<void(std::function<void()> finish)> start)
    {
        m_start = [this, start = std::move(start), progress = m_progress]
        {
            start(
                [this, progress]
                {
                    if (!progress->IsAborted())
                        Finish();
                });
        };
        return DoModal() == IDOK;
    }

    // One call under the window captioned "Please wait", with the status line.
    template <class Result>
    static std::optional<Result> RunFor(CWnd* parent, const QString& status, std::function<Result()> work)
    {
        CDlgBackgroundWait wait(parent, PleaseWaitCaption(), status);
        return wait.Run<Result>([work = std::move(work)](BackgroundProgress&) { return work(); });
    }
    static QString PleaseWaitCaption();

    // The window of the wait running now, for tests; null when none runs.
    static CDlgBackgroundWait* Current();

protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    void OnCancel() override;
    LRESULT OnAbort(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);

private:
    void ShowProgress();
    void Finish();
    void Leave();

    QString m_caption;
    QString m_status;
    CProgressCtrl m_bar;
    std::shared_ptr<BackgroundProgress> m_progress{std::make_shared<BackgroundProgress>()};
    std::function<void()> m_start;
    std::function<void(const BackgroundProgress&)> m_onTick;
    CBackgroundCall m_call;
    CDlgBackgroundWait* m_outer{nullptr};
};
