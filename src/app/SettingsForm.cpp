/*
 * Creates the settings controls from the key table and moves values between them and a
 * `config::Settings`. Tabs ask for controls by key, and each is made on first request and kept in
 * an array indexed by the key. `load` fills the controls that exist, and `storeChanges` later
 * compares them with the same settings and passes on only the differences. Tabs must therefore be
 * built before `load`, or their controls stay unfilled.
 */
#include "app/SettingsForm.h"

#include "app/CommonDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>

#include <algorithm>

namespace quillet::app {

using config::Key;
using config::KeyDef;
using config::KeyType;

namespace {

// The enum value is the index into `m_controls`, so key values must run from 0 to below
// `kKeyCount`.
std::size_t indexOf(Key key) {
    return static_cast<std::size_t>(key);
}

// A string_view need not end in a zero byte, so the length is passed along.
QString captionOf(const KeyDef& def) {
    return QString::fromUtf8(def.caption.data(), static_cast<qsizetype>(def.caption.size()));
}

} // namespace

QPushButton* smallButton(const QString& objectName, const QString& toolTip) {
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setFixedWidth(32);
    return button;
}

QPushButton* folderButton(QLineEdit* edit) {
    // The name is taken from the edit once, so the edit must already have its object name.
    auto* button = smallButton(QStringLiteral("btn") + edit->objectName(), QStringLiteral("Escolher a pasta"));
    QObject::connect(button, &QPushButton::clicked, edit, [edit] { pathClick(edit); });
    return button;
}

SettingsForm::SettingsForm(QObject* parent) : QObject(parent) {}

SettingsForm::~SettingsForm() {
    // Controls no tab took are still ours.
    for (const auto& w : m_owned) {
        // A placed control belongs to its page, which deletes it and may outlive the form. The
        // QPointer turns null if the page has already gone, so such a control is not touched.
        if (w && !w->parent()) delete w.data();
    }
}

// The printer key is tested first because its control depends on the key, not on its type.
// Whatever is neither boolean nor index becomes a line edit.
QWidget* SettingsForm::make(const KeyDef& def) {
    const QString name = QString::fromUtf8(def.name.data(), static_cast<qsizetype>(def.name.size()));
    QWidget* w = nullptr;
    if (def.key == Key::CaminhoImpressora) {
        // The installed printers; a printer named in CFe.ini but not installed here is kept.
        auto* list = new QComboBox;
        // Being editable also marks this list for `load` and `valueOf`, which treat an editable
        // list as text and any other as an index.
        list->setEditable(true);
        list->addItems(QPrinterInfo::availablePrinterNames());
        w = list;
    } else if (def.type == KeyType::Boolean) {
        w = new QCheckBox(captionOf(def));
    } else if (def.type == KeyType::Index) {
        auto* list = new QComboBox;
        for (std::string_view item : def.items)
            list->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
        w = list;
    } else {
        auto* edit = new QLineEdit;
        if (def.secret) edit->setEchoMode(QLineEdit::Password);
        if (def.type == KeyType::Integer) edit->setValidator(new QIntValidator(edit));
        w = edit;
    }
    w->setObjectName(name);
    w->setAccessibleName(captionOf(def));
    m_owned.push_back(w);
    return w;
}

QWidget* SettingsForm::control(Key key) {
    // A reference to the array slot, so the assignment below stores the new control for the next
    // call.
    QWidget*& w = m_controls[indexOf(key)];
    if (!w) w = make(config::keyDef(key));
    return w;
}

QLabel* SettingsForm::label(Key key) {
    auto* l = new QLabel(captionOf(config::keyDef(key)));
    l->setBuddy(control(key));
    return l;
}

// Null for the keys shown as a check box or a list, which includes the printer key.
QLineEdit* SettingsForm::edit(Key key) {
    return qobject_cast<QLineEdit*>(control(key));
}

void SettingsForm::addRow(QFormLayout* form, Key key, QPushButton* button) {
    QWidget* field = control(key);
    // A check box carries its own caption, so it takes the whole row without a label.
    if (qobject_cast<QCheckBox*>(field)) {
        form->addRow(field);
        return;
    }
    if (!button) {
        form->addRow(label(key), field);
        return;
    }
    // The form layout takes one widget per field, so the control and its button share a container.
    // The label's buddy is still the control itself.
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(field, 1);
    h->addWidget(button);
    form->addRow(label(key), row);
}

void SettingsForm::load(const config::Settings& settings) {
    const auto& unreadable = settings.unreadableSecrets();
    for (const KeyDef& def : config::keyTable()) {
        QWidget* w = m_controls[indexOf(def.key)];
        // Keys that no tab asked for have no control and are skipped.
        if (!w) continue;
        // Loading is not a change the person made: no control reacts to it.
        const QSignalBlocker quiet(w);
        const QString value = QString::fromStdString(settings.text(def.key));
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            box->setChecked(settings.flag(def.key));
        } else if (auto* list = qobject_cast<QComboBox*>(w); list && list->isEditable()) {
            list->setCurrentText(value);
        } else if (list) {
            const int i = settings.integer(def.key);
            // An index outside the list selects nothing. With three entries 0 to 2 are accepted,
            // and 3 becomes -1.
            list->setCurrentIndex(i >= 0 && i < list->count() ? i : -1);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(value);
            // Set on each load, so the note disappears once the secret can be read again.
            const bool sealedElsewhere = std::find(unreadable.begin(), unreadable.end(), def.key) != unreadable.end();
            edit->setPlaceholderText(
                sealedElsewhere ? QString::fromUtf8("valor protegido por outra máquina: digite-o de novo") : QString());
        }
    }
}

// Gives the control's state in the text form the settings use: "1" or "0" for a check box, the
// position for a fixed list (the third entry is "2"), and the text itself otherwise.
QString SettingsForm::valueOf(const KeyDef& def) const {
    QWidget* w = m_controls[indexOf(def.key)];
    if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        return list->isEditable() ? list->currentText() : QString::number(list->currentIndex());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    return {};
}

// `shown` must be the settings last passed to `load`. If it holds "80" and the field still says
// "80", a "90" already in `target` survives; typing "81" overwrites it.
void SettingsForm::storeChanges(const config::Settings& shown, config::Settings& target) const {
    for (const KeyDef& def : config::keyTable()) {
        // Without this check a key with no control would read as an empty text and could replace a
        // stored value.
        if (!m_controls[indexOf(def.key)]) continue;
        const std::string value = valueOf(def).toStdString();
        // Only what the person changed is set: a secret sealed by another machine's key is
        // written back as it was stored unless a new one was typed.
        if (value != shown.text(def.key)) target.set(def.key, value);
    }
}

std::vector<Key> SettingsForm::unplaced() const {
    std::vector<Key> out;
    for (const KeyDef& def : config::keyTable()) {
        if (def.owner != config::KeyOwner::Screen) continue;
        const QWidget* w = m_controls[indexOf(def.key)];
        // A parent is the sign of placement: a control made but not yet in a page's layout has
        // none and is still listed.
        if (!w || !w->parent()) out.push_back(def.key);
    }
    return out;
}

} // namespace quillet::app
