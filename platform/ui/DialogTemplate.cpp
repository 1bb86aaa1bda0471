/*
 * Turns a JSON dialog resource into a DialogTemplate, refusing the whole dialog at the first value
 * that breaks a rule. ParseDialogTemplate checks the size, style words and font, then hands each
 * control to ParseItem, which checks its id and class and reads its rectangle and styles through
 * ParseRect and ParseStyle. Style words map to bits through one table, where a word tied to a
 * class matches only for that class, so one word can give different bits per class.
 * LoadDialogTemplate reads the resource by id and then parses it.
 */
#include "platform/ui/DialogTemplate.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/Static.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/WinConstants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace
{
// Upper bound for any size or coordinate in dialog units; with x and width each at most this, a
// right or bottom edge stays at most 8000.
constexpr int MaxDialogUnits = 4000;
constexpr qsizetype MaxControls = 500;

struct StyleWord
{
    const char* word;
    DWORD bits;
    const char* className; // null: the word means the same for every class and the dialog
};

// Words whose bits differ between control classes name their class.
constexpr StyleWord StyleWords[] = {
    {"popup", WS_POPUP, nullptr},
    {"child", WS_CHILD, nullptr},
    {"visible", WS_VISIBLE, nullptr},
    {"disabled", WS_DISABLED, nullptr},
    {"caption", WS_CAPTION, nullptr},
    {"border", WS_BORDER, nullptr},
    {"sysmenu", WS_SYSMENU, nullptr},
    {"tabstop", WS_TABSTOP, nullptr},
    {"group", WS_GROUP, nullptr},
    {"vscroll", WS_VSCROLL, nullptr},
    {"modalframe", DS_MODALFRAME, nullptr},
    {"default", BS_DEFPUSHBUTTON, "button"},
    {"checkbox", BS_AUTOCHECKBOX, "button"},
    {"radio", BS_AUTORADIOBUTTON, "button"},
    {"groupbox", BS_GROUPBOX, "button"},
    {"icon", SS_ICON, "static"},
    {"etchedhorz", SS_ETCHEDHORZ, "static"},
    {"blackframe", SS_BLACKFRAME, "static"},
    {"notify", SS_NOTIFY, "static"},
    {"pathellipsis", SS_PATHELLIPSIS, "static"},
    {"readonly", ES_READONLY, "edit"},
    {"password", ES_PASSWORD, "edit"},
    {"number", ES_NUMBER, "edit"},
    {"multiline", ES_MULTILINE, "edit"},
    {"setbuddyint", UDS_SETBUDDYINT, "msctls_updown32"},
    {"alignright", UDS_ALIGNRIGHT, "msctls_updown32"},
    {"arrowkeys", UDS_ARROWKEYS, "msctls_updown32"},
    {"hasbuttons", TVS_HASBUTTONS, "SysTreeView32"},
    {"haslines", TVS_HASLINES, "SysTreeView32"},
    {"linesatroot", TVS_LINESATROOT, "SysTreeView32"},
    {"editlabels", TVS_EDITLABELS, "SysTreeView32"},
    {"showselalways", TVS_SHOWSELALWAYS, "SysTreeView32"},
    {"dropdown", CBS_DROPDOWN, "combobox"},
    {"dropdownlist", CBS_DROPDOWNLIST, "combobox"},
    {"sort", CBS_SORT, "combobox"},
    {"hasstrings", CBS_HASSTRINGS, "combobox"},
    {"nointegralheight", CBS_NOINTEGRALHEIGHT, "combobox"},
    {"notify", LBS_NOTIFY, "listbox"},
    {"sort", LBS_SORT, "listbox"},
    {"ownerdrawvariable", LBS_OWNERDRAWVARIABLE, "listbox"},
    {"hasstrings", LBS_HASSTRINGS, "listbox"},
    {"nointegralheight", LBS_NOINTEGRALHEIGHT, "listbox"},
    {"report", LVS_REPORT, "SysListView32"},
    {"singlesel", LVS_SINGLESEL, "SysListView32"},
    {"showselalways", LVS_SHOWSELALWAYS, "SysListView32"},
    {"sort", LVS_SORTASCENDING, "SysListView32"},
    {"noheader", LVS_NOCOLUMNHEADER, "SysListView32"},
    {"hidden", 0, nullptr},
};

const char* const ClassNames[] = {"button",          "static",        "edit",     "msctls_progress32",
                                  "msctls_updown32", "SysTreeView32", "combobox", "listbox",
                                  "SysListView32"};

// Reads an array of style words into ORed bits for the given class; an empty class, as the dialog
// itself passes, matches only the words without a class. A missing style gives 0, while a value
// that is not an array, or any unknown word, fails. Example: ["default", "tabstop"] for "button"
// gives BS_DEFPUSHBUTTON | WS_TABSTOP, but the same words for "edit" fail, since "default" has no
// entry for edit.
std::optional<DWORD> ParseStyle(const QJsonValue& value, const QString& className)
{
    DWORD style = 0;
    if (value.isUndefined())
        return style;
    if (!value.isArray())
        return std::nullopt;
    for (const QJsonValue& word : value.toArray())
    {
        const QString text = word.toString();
        const auto* found = std::find_if(std::begin(StyleWords), std::end(StyleWords),
                                         [&](const StyleWord& s) {
                                             // A word listed for several classes, such as "sort",
                                             // takes the first entry whose class matches, so each
                                             // class gets its own bits.
                                             return text == QLatin1String(s.word) &&
                                                    (!s.className || className == QLatin1String(s.className));
                                         });
        if (found == std::end(StyleWords))
            return std::nullopt;
        style |= found->bits;
    }
    return style;
}

// Accepts only a whole number from 0 to MaxDialogUnits: 2.5, -1, a string or a missing value are
// refused.
bool IsUnitValue(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInt()) && v.toInt() >= 0 && v.toInt() <= MaxDialogUnits;
}

// Turns [x, y, width, height] into left, top, right, bottom; e.g. [67, 53, 50, 14] becomes (67,
// 53, 117, 67). A value that is not an array reads as an empty array and so fails the size check.
std::optional<CRect> ParseRect(const QJsonValue& value)
{
    const QJsonArray a = value.toArray();
    if (a.size() != 4 || !std::all_of(a.begin(), a.end(), IsUnitValue))
        return std::nullopt;
    const int x = a[0].toInt();
    const int y = a[1].toInt();
    return CRect(x, y, x + a[2].toInt(), y + a[3].toInt());
}

std::optional<DialogItemTemplate> ParseItem(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    // Ids must fit in 16 bits, 0 to 65535.
    if (!id.isDouble() || id.toInt() < 0 || id.toInt() > 0xFFFF)
        return std::nullopt;
    DialogItemTemplate item;
    item.id = UINT(id.toInt());
    // A missing class reads as an empty string and is refused, like any name not in ClassNames.
    item.className = o.value(QLatin1String("class")).toString();
    if (std::none_of(std::begin(ClassNames), std::end(ClassNames),
                     [&](const char* name) { return item.className == QLatin1String(name); }))
        return std::nullopt;
    // A line break is one character on the screen and to a screen reader, however it is written.
    item.text = o.value(QLatin1String("text")).toString().replace(QLatin1String("\r\n"), QLatin1String("\n"));
    item.label = o.value(QLatin1String("label")).toString();
    const auto rect = ParseRect(o.value(QLatin1String("rect")));
    const auto style = ParseStyle(o.value(QLatin1String("style")), item.className);
    if (!rect || !style)
        return std::nullopt;
    item.rect = *rect;
    // The "hidden" word adds no bits itself; its presence in the raw array is what withholds
    // WS_VISIBLE.
    const bool hidden = o.value(QLatin1String("style")).toArray().contains(QLatin1String("hidden"));
    // Every control is made a child, whatever its words say, and visible unless marked hidden.
    item.style = *style | WS_CHILD | (hidden ? 0 : WS_VISIBLE);
    return item;
}
} // namespace

// Parses into a local template and assigns it to *dialog only after every check has passed.
bool ParseDialogTemplate(const QByteArray& json, DialogTemplate* dialog)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject o = document.object();
    DialogTemplate result;
    result.caption = o.value(QLatin1String("caption")).toString();
    const QJsonArray size = o.value(QLatin1String("size")).toArray();
    if (size.size() != 2 || !IsUnitValue(size[0]) || !IsUnitValue(size[1]))
        return false;
    result.width = size[0].toInt();
    result.height = size[1].toInt();
    // Passing an empty class lets only the words without a class through, so a control's word in
    // the dialog's style fails the parse.
    const auto style = ParseStyle(o.value(QLatin1String("style")), QString());
    if (!style)
        return false;
    result.style = *style;
    const QJsonArray font = o.value(QLatin1String("font")).toArray();
    // The font needs a face name and a point size from 1 to 72.
    if (font.size() != 2 || !font[0].isString() || !font[1].isDouble() || font[1].toInt() <= 0 ||
        font[1].toInt() > 72)
        return false;
    result.fontFace = font[0].toString();
    result.fontPointSize = font[1].toInt();
    // A missing controls entry reads as an empty array, which gives a dialog with no items.
    const QJsonArray controls = o.value(QLatin1String("controls")).toArray();
    if (controls.size() > MaxControls)
        return false;
    for (const QJsonValue& control : controls)
    {
        const auto item = ParseItem(control);
        if (!item)
            return false;
        result.items.push_back(*item);
    }
    *dialog = std::move(result);
    return true;
}

// Fails without touching the template when the resource cannot be loaded, since parsing then never
// runs.
bool LoadDialogTemplate(UINT id, DialogTemplate* dialog)
{
    QByteArray json;
    return ResourceModule::Load(QStringLiteral("DIALOG"), id, &json) && ParseDialogTemplate(json, dialog);
}
