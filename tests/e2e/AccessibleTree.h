#pragma once

// The window as a screen reader gets it: the Qt accessibility tree below the window's content
// item (popups included, they live in its overlay), and the keyboard-reachable controls it must
// hold, each with a name and a role that says what it is.

#include "WindowHarness.h"

#include <QAccessible>
#include <QQuickItem>
#include <QStringList>

#include <functional>
#include <map>

namespace velmora::testing {

inline void walkAccessible(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit,
                           int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 80)
        return;
    visit(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        walkAccessible(iface->child(i), visit, depth + 1);
}

// The interface of every item in the tree below the window's content item, by item. The content
// item itself takes no part in the tree (it declares nothing): its accessible descendants are the
// children of the window's interface.
inline std::map<const QObject*, QAccessibleInterface*> accessibleItems(WindowHarness& h)
{
    std::map<const QObject*, QAccessibleInterface*> out;
    walkAccessible(QAccessible::queryAccessibleInterface(h.window()), [&](QAccessibleInterface* iface) {
        if (iface->object())
            out.emplace(iface->object(), iface);
    });
    return out;
}

inline QString describeItem(const QQuickItem* item)
{
    QString name;
    for (const QQuickItem* i = item; i && name.isEmpty(); i = i->parentItem())
        name = i->objectName();
    return QStringLiteral("%1 (%2)").arg(name.isEmpty() ? QStringLiteral("unnamed") : name,
                                          QString::fromLatin1(item->metaObject()->className()));
}

// The role a control must have, from its QML type or its object name; Unknown where any control
// role will do.
inline QAccessible::Role expectedRole(const QQuickItem* item)
{
    const QString type = QString::fromLatin1(item->metaObject()->className());
    const QString name = item->objectName();
    const auto typeIs = [&](const char* t) { return type == QLatin1String(t) || type.startsWith(QLatin1String(t) + "_QML"); };
    if (typeIs("ModePickerButton"))
        return QAccessible::PageTab;
    if (typeIs("CleaningScanTypeButton") || typeIs("PerformanceMetricCategoryButton") || name == QLatin1String("listToggle")
        || name == QLatin1String("sizeMapToggle"))
        return QAccessible::RadioButton;
    if (typeIs("MenuButton") || typeIs("ContextMenuItem") || typeIs("QQuickMenuItem"))
        return QAccessible::MenuItem;
    if (typeIs("QQuickCheckBox") || name == QLatin1String("selectionMark"))
        return QAccessible::CheckBox;
    if (typeIs("QQuickTextField") || typeIs("AccountTextField") || typeIs("QQuickTextArea") || typeIs("QQuickTextInput"))
        return QAccessible::EditableText;
    if (name == QLatin1String("sizeMapTileFocus"))
        return QAccessible::ListItem;
    return QAccessible::NoRole;
}

inline bool isControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

// Every visible control Tab can reach below `root` that is missing from the accessibility tree,
// has no name, or has a role that does not say what it is; empty when all is well.
inline QStringList accessibilityProblems(WindowHarness& h, QQuickItem* root = nullptr)
{
    const auto tree = accessibleItems(h);
    QStringList problems;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->activeFocusOnTab() && item->isEnabled() && item->width() > 0 && item->height() > 0) {
            const auto found = tree.find(item);
            if (found == tree.end()) {
                problems << describeItem(item) + QStringLiteral(": not in the accessibility tree");
            } else {
                QAccessibleInterface* iface = found->second;
                const QAccessible::Role role = iface->role();
                if (iface->text(QAccessible::Name).trimmed().isEmpty())
                    problems << describeItem(item) + QStringLiteral(": no accessible name");
                const QAccessible::Role expected = expectedRole(item);
                if (expected != QAccessible::NoRole && role != expected)
                    problems << describeItem(item) + QStringLiteral(": role %1, not %2").arg(int(role)).arg(int(expected));
                else if (!isControlRole(role))
                    problems << describeItem(item) + QStringLiteral(": role %1 is not a control's").arg(int(role));
                if (!iface->state().focusable)
                    problems << describeItem(item) + QStringLiteral(": not marked focusable");
            }
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root ? root : h.window()->contentItem());
    return problems;
}

} // namespace velmora::testing
