/*
 * Turns the saved placement into the main window's first rectangle and show command, and saves
 * them back. Read takes the stored texts, picks the screen under the saved rectangle's centre and
 * leaves the choice to Compute. Compute starts from a default size centred on the screen, uses the
 * saved rectangle unless Shift is held, and fits the result into the screen's available area.
 * Saved rectangles are in device pixels and are converted to logical ones when read.
 */
#include "app/MainWindowPlacement.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "platform/ui/WinConstants.h"

#include <QStringList>

#include <algorithm>

namespace
{
const QString NormalRectValue = QStringLiteral("WindowNormalRect");
const QString ShowCommandValue = QStringLiteral("WindowShowCmd");

// "left,top,right,bottom", each read by its leading digits; none for any other form.
std::optional<QRect> ParseRect(const std::optional<QString>& text)
{
    // "10,20,30,40" gives the rectangle from (10,20) to (30,40); "10,20,30" or no text gives none.
    const QStringList parts = text ? text->split(u',') : QStringList();
    if (parts.size() != 4)
        return std::nullopt;
    return CRect(ParseIntText(parts[0]), ParseIntText(parts[1]), ParseIntText(parts[2]),
                 ParseIntText(parts[3]))
        .ToQRect();
}

} // namespace

MainWindowPlacement MainWindowPlacement::Compute(const ScreenArea& screen, bool shiftHeld,
                                                 const std::optional<QString>& normalRect,
                                                 const std::optional<quint32>& showCommand)
{
    MainWindowPlacement placement;
    // Each side is the default, but no more than the whole screen's.
    QRect rect(QPoint(), screen.whole.size().boundedTo(QSize(DefaultWidth, DefaultHeight)));
    rect.moveCenter(screen.whole.center());
    // Holding Shift ignores both the saved rectangle and the saved show command.
    const std::optional<QRect> saved = shiftHeld ? std::nullopt : ParseRect(normalRect);
    if (saved)
        rect = screen.ToLogical(*saved);
    placement.rect = CRect::FromQRect(FitInto(rect, screen.available));
    if (showCommand && !shiftHeld)
        placement.showCommand = int(*showCommand);
    return placement;
}

MainWindowPlacement MainWindowPlacement::Read(bool shiftHeld)
{
    const QString key = GetAppRegistryKey();
    std::optional<QString> normalRect;
    QString text;
    if (ReadRegString(HKEY_CURRENT_USER, key, NormalRectValue, text))
        normalRect = text;
    std::optional<quint32> showCommand;
    quint32 number = 0;
    if (ReadRegDword(HKEY_CURRENT_USER, key, ShowCommandValue, number))
        showCommand = number;
    const std::optional<QRect> saved = ParseRect(normalRect);
    // With no readable saved rectangle the screen is the one at device point (0,0).
    const ScreenArea screen = ScreenArea::AtDevicePoint(saved ? saved->center() : QPoint());
    return Compute(screen, shiftHeld, normalRect, showCommand);
}

CRect MainWindowPlacement::Unforced(const CRect& normalRect, const CRect& placedRect, const QSize& leastSize)
{
    QRect rect = normalRect.ToQRect();
    const QSize placed = placedRect.ToQRect().size();
    // A side keeps the placed length only when the placement made it shorter than the least size
    // and the normal side was no longer than that: with least width 800, placed 600 and normal 800
    // the width becomes 600; with normal 900 it stays 900.
    if (placed.width() < leastSize.width() && rect.width() <= leastSize.width())
        rect.setWidth(placed.width());
    if (placed.height() < leastSize.height() && rect.height() <= leastSize.height())
        rect.setHeight(placed.height());
    return CRect::FromQRect(rect);
}

void MainWindowPlacement::Write(int showCommand, const CRect& normalRect)
{
    const ScreenArea screen = ScreenArea::At(normalRect.ToQRect().center());
    const QRect rect = screen.ToDevice(normalRect.ToQRect());
    WriteAppSettingDword(HKEY_CURRENT_USER, ShowCommandValue, quint32(showCommand));
    // QRect's right and bottom are inclusive, hence the +1: left 10 and width 100 give right()
    // 109, stored as 110, which ParseRect reads back as the exclusive edge.
    WriteAppSettingString(HKEY_CURRENT_USER, NormalRectValue,
                          QStringLiteral("%1,%2,%3,%4")
                              .arg(rect.left())
                              .arg(rect.top())
                              .arg(rect.right() + 1)
                              .arg(rect.bottom() + 1));
}

int MainWindowPlacement::ShowCommandToApply() const
{
    const int command = showCommand.value_or(SW_SHOWNORMAL);
    // No saved command means normal, and a minimised one starts normal too, so the window never
    // opens minimised.
    return command == SW_SHOWMINIMIZED || command == SW_MINIMIZE ? SW_SHOWNORMAL : command;
}
