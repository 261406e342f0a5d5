#include "platform/vcl/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <climits>

#include "platform/vcl/controls.h"

namespace vcl {
namespace {

bool isHeading(const QWidget* w)
{
    const auto* p = qobject_cast<const TPanel*>(w);
    return p && !p->IsValuePanel() && !p->text().isEmpty();
}

// A value panel: read as its label followed by its value ("INS 7"), since a
// screen reader reads static text by its name only; its value is its caption.
class ValuePanelAccessible : public QAccessibleWidget {
public:
    explicit ValuePanelAccessible(TPanel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        const auto* panel = static_cast<const TPanel*>(object());
        switch (t) {
        case QAccessible::Name: {
            QString label = panel->accessibleName();
            if (label.isEmpty()) label = labelTextOf(panel);
            if (label.isEmpty()) return panel->text();
            return panel->text().isEmpty() ? label : label + QLatin1Char(' ') + panel->text();
        }
        case QAccessible::Value: return panel->text();
        default: return QAccessibleWidget::text(t);
        }
    }
};

// An editable drop-down list: its name is its label, its value the text in its
// field. Its children are the drop-down list and the field, as with Qt's own.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(TComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    TComboBox* box() const { return static_cast<TComboBox*>(object()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString name = box()->accessibleName();
            return name.isEmpty() ? labelTextOf(box()) : name;
        }
        case QAccessible::Value: return box()->currentText();
        default: return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QLineEdit* e = box()->lineEdit();
        if (e && e->isVisible()) {
            const QRect r(e->mapToGlobal(QPoint(0, 0)), e->size());
            if (r.contains(x, y)) return child(1);
        }
        return nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (box()->view()->isVisible()) box()->hidePopup();
            else box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* panel = qobject_cast<TPanel*>(object); panel && panel->IsValuePanel())
        return new ValuePanelAccessible(panel);
    if (auto* box = qobject_cast<TComboBox*>(object)) return new ListAccessible(box);
    return nullptr;
}

} // namespace

QWidget* labelOf(const QWidget* field)
{
    if (!field) return nullptr;
    QWidget* parent = field->parentWidget();
    if (!parent) return nullptr;
    const QRect g = field->geometry();
    QWidget* best = nullptr;
    int bestGap = INT_MAX;
    // The nearest captioned label on the field's row, to its left.
    for (QObject* o : parent->children()) {
        auto* label = qobject_cast<TLabel*>(o);
        if (!label || label == field || label->text().isEmpty()) continue;
        const QRect lg = label->geometry();
        const int middle = lg.center().y();
        if (lg.right() >= g.left() || middle < g.top() || middle > g.bottom()) continue;
        const int gap = g.left() - lg.right();
        if (gap < bestGap) {
            bestGap = gap;
            best = label;
        }
    }
    if (best) return best;
    // Otherwise the nearest heading above that spans the field's left edge.
    for (QObject* o : parent->children()) {
        auto* heading = qobject_cast<QWidget*>(o);
        if (!heading || heading == field || !isHeading(heading)) continue;
        const QRect hg = heading->geometry();
        if (hg.bottom() >= g.top() || hg.left() > g.left() || hg.right() < g.left()) continue;
        const int gap = g.top() - hg.bottom();
        if (gap < bestGap) {
            bestGap = gap;
            best = heading;
        }
    }
    return best;
}

QString labelTextOf(const QWidget* field)
{
    const auto* label = qobject_cast<const QLabel*>(labelOf(field));
    return label ? label->text() : QString();
}

void nameFieldsAfterLabels(QWidget* client)
{
    if (!client) return;
    for (TEdit* edit : client->findChildren<TEdit*>())
        if (edit->accessibleName().isEmpty()) edit->setAccessibleName(labelTextOf(edit));
}

void labelCaptionChanged(TLabel* label)
{
    QWidget* parent = label ? label->parentWidget() : nullptr;
    // A label without a caption names no field.
    if (!parent || label->text().isEmpty()) return;
    // Only a field on the label's row, to its right, can be named by it (see
    // labelOf); the full search runs for those alone, so that a window that
    // sets the captions of many labels does not search its whole client area
    // for each field and each caption.
    const QRect lg = label->geometry();
    const int middle = lg.center().y();
    for (QObject* o : parent->children()) {
        auto* edit = qobject_cast<TEdit*>(o);
        if (!edit) continue;
        const QRect g = edit->geometry();
        if (lg.right() >= g.left() || middle < g.top() || middle > g.bottom()) continue;
        if (labelOf(edit) == label) edit->setAccessibleName(label->text());
    }
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

} // namespace vcl
