#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Runs a call that may wait on the network (a check, a look-up, a download) on a thread of its
// own, and hands its result to the UI thread, where done runs as a posted call, after any wait
// of CNestedWait. The window that owns the object keeps painting and answering meanwhile; when
// it goes first, or abandons the call (its Cancel), the result is dropped and the thread ends on
// its own. The work therefore captures only copies, never the window.
class CBackgroundCall
{
public:
    CBackgroundCall() = default;
    ~CBackgroundCall() { Abandon(); }
    CBackgroundCall(const CBackgroundCall&) = delete;
    CBackgroundCall& operator=(const CBackgroundCall&) = delete;

    // Abandons a call still under way first.
    template <class Result> void Start(std::function<Result()> work, std::function<void(Result)> done)
    {
        Abandon();
        auto token = std::make_shared<Token>();
        m_token = token;
        std::thread(
            [this, token, work = std::move(work), done = std::move(done)]() mutable
            {
                Result result = work();
                // this is only touched on the UI thread, and only while the token holds.
                Deliver(token,
                        [this, token, done = std::move(done), result = std::move(result)]
                        {
                            m_token.reset();
                            done(result);
                        });
            })
            .detach();
    }
    bool IsRunning() const { return m_token != nullptr; }
    void Abandon();

private:
    struct Token
    {
        std::atomic<bool> abandoned{false};
    };

    static void Deliver(const std::shared_ptr<Token>& token, std::function<void()> call);

    std::shared_ptr<Token> m_token;
};
