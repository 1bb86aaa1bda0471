#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Code that a web server runs wherever it stands in a page it serves, whatever a browser makes
// of it: PHP, ASP, ASP.NET, JSP, server-side includes and the edge-side includes of a cache in
// front of the site. PHP's cases print "RAN-" and a name
// when they run, a marker their source never holds whole.
struct ServerCodeCase
{
    const char* name;
    const char* code;
};

inline constexpr ServerCodeCase ServerCodeCases[] = {
    {"PhpBlock", "<?php echo 'RAN' . '-PHP'; ?>"},
    {"PhpShortEcho", "<?= 'RAN' . '-SHORT' ?>"},
    {"PhpUpperCase", "<?PHP echo 'RAN' . '-UPPER'; ?>"},
    {"PhpOldScript", "<script language=\"php\">echo 'RAN' . '-SCRIPT';</script>"},
    {"AspBlock", "<% Response.Write(\"RAN-ASP\") %>"},
    {"AspNetDirective", "<%@ Page Language=\"C#\" %>"},
    {"AspExpression", "<%= \"RAN-EXPRESSION\" %>"},
    {"AspServerScript", "<script runat=\"server\">Response.Write(\"RAN-RUNAT\")</script>"},
    {"AspServerScriptUnquoted", "<SCRIPT LANGUAGE=vbscript RUNAT = Server>Response.Write(\"RAN\")</SCRIPT>"},
    {"AspNetControl", "<asp:Label runat='server' Text='RAN-CONTROL' />"},
    {"SsiExec", "<!--#exec cmd=\"echo RAN-SSI\" -->"},
    {"SsiInclude", "<!--#include virtual=\"/etc/passwd\" -->"},
    {"IisInclude", "<!-- #include file=\"RAN.inc\" -->"},
    {"JspAction", "<jsp:include page=\"RAN.jsp\" />"},
    {"JspExpression", "${pageContext.request.getParameter('RAN')}"},
    {"JsfExpression", "#{bean.ran}"},
    {"EsiInclude", "<esi:include src=\"http://ran.example/RAN\" />"},
    {"EsiVars", "<esi:vars>$(HTTP_COOKIE{RAN})</esi:vars>"},
    {"EsiComment", "<!--esi <p>RAN-ESI</p> -->"},
};

// Where a case's code stands in a stored layout ("{}").
struct ServerCodePlace
{
    const char* name;
    const char* html;
};

inline constexpr ServerCodePlace ServerCodePlaces[] = {
    {"text", "<p>{}</p>"},
    {"attribute", "<p title=\"{}\">t</p>"},
    {"style attribute", "<p style=\"color:red;{}\">s</p>"},
    {"style element", "<style>p { color:red } {} td { color:blue }</style>"},
    {"conditional comment", "<!--[if mso]><p>{}</p><![endif]-->"},
    {"conditional comment's own markup", "<!--[if gte mso 9]>{}<![endif]-->"},
    {"conditional comment's attribute", "<!--[if mso]><p title=\"{}\">t</p><![endif]-->"},
};

// What of the page a server would read as code, outside the code the program wrote itself
// (own): each finding with a few characters around it. A second look, written apart from the
// program's gate, with a pattern of its own for each server.
namespace ServerCodeOracle
{
inline QStringList Findings(QString page, const QStringList& own = {})
{
    for (const QString& code : own)
        page.remove(code);
    static const QRegularExpression::PatternOption caseless = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("<\\?"), caseless),
        QRegularExpression(QStringLiteral("<%"), caseless),
        QRegularExpression(QStringLiteral("<!--[ \\t\\r\\n]*#"), caseless),
        QRegularExpression(QStringLiteral("</?jsp:"), caseless),
        QRegularExpression(QStringLiteral("</?esi:|<!--[ \\t\\r\\n]*esi"), caseless),
        QRegularExpression(QStringLiteral("\\$\\{|#\\{"), caseless),
        QRegularExpression(QStringLiteral("runat[ \\t\\r\\n]*=[ \\t\\r\\n]*[\"']?[ \\t\\r\\n]*server"),
                           caseless),
        QRegularExpression(QStringLiteral("language[ \\t\\r\\n]*=[ \\t\\r\\n]*[\"']?[ \\t\\r\\n]*php"),
                           caseless),
    };
    QStringList findings;
    for (const QRegularExpression& pattern : patterns)
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(page); it.hasNext();)
        {
            const QRegularExpressionMatch match = it.next();
            findings << page.mid(std::max<qsizetype>(0, match.capturedStart() - 20), 60);
        }
    return findings;
}
} // namespace ServerCodeOracle
