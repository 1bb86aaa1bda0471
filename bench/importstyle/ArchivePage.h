#pragma once

// A newsletter archive page as a sender's site serves it: every issue of years of a weekly letter
// one under the other, each in the tables of a common e-mail builder, under one long sheet with a
// root that sets the size and colours, rem sizes, custom properties that a dark block changes,
// phone rules, @supports, universal and attribute selectors; each issue has its logo as a
// <picture> with a dark and a phone source, a hero, two columns of pictures and text, and buttons.

#include <QString>

namespace ArchivePage
{
inline QString Sheet(int issueKinds)
{
    QString css = QStringLiteral(
        ":root { --ink:#2b2b2b; --paper:#f6f3ee; --brand:#0b5d7a; --muted:#6b6b6b; --gap:1.6rem; }\n"
        "@media (prefers-color-scheme: dark) { :root { --ink:#ececec; --paper:#141414; --brand:#7cc6e0; } }\n"
        "html { font:62.5%/1.5 Georgia, 'Times New Roman', serif; }\n"
        "* { box-sizing:border-box; }\n"
        "body { margin:0; padding:0; font-size:1.6rem; color:var(--ink); background:var(--paper); }\n"
        "table { border-collapse:collapse; } img { border:0; display:block; }\n"
        "h1 { font-size:3.2rem; color:var(--brand); margin:0 0 var(--gap); }\n"
        "h2 { font-size:2.4rem; margin:0 0 1.2rem; } h3 { font-size:1.8rem; margin:0 0 .8rem; }\n"
        "p { margin:0 0 1.2rem; } a { color:var(--brand); }\n"
        ".wrapper { width:600px; margin:0 auto; background:#ffffff; }\n"
        ".issue { padding:2.4rem; border-bottom:1px solid #dddddd; }\n"
        ".date { font-size:1.2rem; color:var(--muted); text-transform:uppercase; letter-spacing:.1rem; }\n"
        ".button a { display:inline-block; padding:1rem 2rem; background:var(--brand); color:#ffffff; "
        "text-decoration:none; border-radius:.4rem; }\n"
        "[data-block=\"footer\"] p { font-size:1.1rem; color:var(--muted); }\n"
        "[data-block=\"footer\"] a { color:var(--muted); }\n"
        "@supports (display:flex) { .lead { font-size:2rem; } }\n"
        "@media only screen and (max-width:600px) { .wrapper { width:100% !important; } "
        ".column { display:block !important; width:100% !important; } .hero img { width:100% !important; "
        "height:auto !important; } }\n"
        "@media (prefers-color-scheme: dark) { .wrapper { background:#1e1e1e; } .date { color:#aaaaaa; } "
        "}\n");
    // Each kind of issue has classes of its own, as a builder names its blocks.
    for (int i = 0; i < issueKinds; ++i)
        css += QStringLiteral(".k%1 .title { color:#%2; } .k%1 .column p { font-size:%3rem; } "
                              ".k%1 td.cell-%1 { padding:%4px; } #issue-%1 h2 { letter-spacing:%5px; }\n")
                   .arg(i)
                   .arg((i * 2654435761u) % 0xffffff, 6, 16, QLatin1Char('0'))
                   .arg(1.4 + (i % 4) * 0.1)
                   .arg(8 + i % 12)
                   .arg(i % 3);
    return css;
}

inline QString Issue(int number, int issueKinds)
{
    const int kind = number % issueKinds;
    return QStringLiteral(
               "<table class=\"wrapper k%2\" id=\"issue-%2\" role=\"presentation\" width=\"600\" "
               "cellpadding=\"0\" cellspacing=\"0\" align=\"center\"><tr><td class=\"issue\">\n"
               "<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"img/%1/logo-dark.png\">"
               "<source media=\"(max-width: 480px)\" srcset=\"img/%1/logo-phone.png\">"
               "<img src=\"img/%1/logo.png\" width=\"180\" height=\"48\" alt=\"Harbour letter\"></picture>\n"
               "<p class=\"date\">Issue %1 &middot; week %3</p>\n"
               "<h1 class=\"title\">News from the harbour, number %1</h1>\n"
               "<div class=\"hero\"><img src=\"img/%1/hero.jpg\" width=\"552\" height=\"240\" "
               "alt=\"\"></div>\n"
               "<p class=\"lead\">This week the ferries change to the winter timetable, the fish market "
               "moves indoors and the lighthouse opens for the last visits of the year.</p>\n"
               "<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr>\n"
               "<td class=\"column cell-%2\" width=\"50%\" valign=\"top\"><img src=\"img/%1/left.jpg\" "
               "width=\"264\" height=\"160\" alt=\"\"><h2>At the quay</h2><p>Boats come in at dawn; "
               "the first crates are sold before seven. <a href=\"https://harbour.test/%1/quay\">Read "
               "more</a></p></td>\n"
               "<td class=\"column cell-%2\" width=\"50%\" valign=\"top\"><img src=\"img/%1/right.jpg\" "
               "width=\"264\" height=\"160\" alt=\"\"><h2>In town</h2><p>The library shows old maps of "
               "the coast all month. <a href=\"https://harbour.test/%1/maps\">See the maps</a></p></td>\n"
               "</tr></table>\n"
               "<table cellpadding=\"0\" cellspacing=\"0\"><tr><td class=\"button\"><a "
               "href=\"https://harbour.test/%1\">The whole issue</a></td></tr></table>\n"
               "<table width=\"100%\"><tr><td data-block=\"footer\"><p>Harbour letter, issue %1. "
               "<a href=\"https://harbour.test/unsubscribe\">Unsubscribe</a></p></td></tr></table>\n"
               "</td></tr></table>\n")
        .arg(number)
        .arg(kind)
        .arg(number % 52 + 1);
}

// The page of as many issues as give its size in bytes of UTF-8, about.
inline QString Page(qsizetype bytes)
{
    constexpr int IssueKinds = 400;
    QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                  "<meta name=\"color-scheme\" content=\"light dark\"><title>Harbour letter: "
                                  "archive</title>\n<style>\n") +
                   Sheet(IssueKinds) + QStringLiteral("</style></head>\n<body>\n");
    for (int number = 1; page.size() < bytes; ++number)
        page += Issue(number, IssueKinds);
    return page + QStringLiteral("</body></html>\n");
}
} // namespace ArchivePage
