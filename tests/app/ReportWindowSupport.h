#pragma once

#include "app/KVContext.h"
#include "reports/ReportContext.h"
#include "reports/WndSummary.h"

// The report window's view of the program's context.
class ContextReports : public IReportContext
{
public:
    explicit ContextReports(CKVContext& context) : m_context(context) {}
    ndb::CNdbNewsletter* GetCurrentNewsletter() const override { return m_context.GetCurrentNewsletter(); }
    void PutPageInWebStore(const QString& name, const QString& page) override
    {
        m_context.PutPageInWebStore(name, page);
    }
    QString MakeServerUrl(const QString& path) const override { return m_context.MakeServerUrl(path); }

private:
    CKVContext& m_context;
};

// The report window in a top-level window of its own, both shown at 900 x 700.
inline bool ShowReportWindow(CWnd& host, CWndSummary& window)
{
    if (!host.CreateEx(0, QString(), QStringLiteral("Report"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700),
                       nullptr, 0) ||
        !window.CreateSummaryWindow(&host))
        return false;
    host.ShowWindow(SW_SHOW);
    window.MoveWindow(0, 0, 900, 700);
    window.ShowWindow(SW_SHOW);
    return true;
}
