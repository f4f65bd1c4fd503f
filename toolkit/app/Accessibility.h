#pragma once

#include <QAccessible>
#include <QString>

class QAbstractButton;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace toolkit {

// What assistive tools are told about our own widgets where Qt's defaults mislead them. Each call
// is made while the widget is set up; an interface Qt had already made for it is replaced.
namespace accessibility {

// A control's text as a name, without its mnemonic: "確定&Y" and "取消(&C)" read "確定" and
// "取消", "&Save" reads "Save" ("&&" is a plain "&"). The key itself stays the control's shortcut.
QString withoutMnemonic(const QString& text);
// The button's text without the mnemonic as its accessible name.
void nameWithoutMnemonic(QAbstractButton* button);

// w with this role, and of its children only those that are shown: a hidden control is not there
// for assistive tools either. w reports the focus only while it holds it itself, not through a
// focus proxy (a button box would otherwise say it has the focus with its button).
void showShownChildrenOnly(QWidget* w, QAccessible::Role role);

// A message box as an alert: its caption as the name, the message as the description, its buttons
// named without mnemonics, and exactly one object with the focus (its button).
void makeAlert(QWidget* box, const QString& message);
void makeAlert(QMessageBox* box);

// A line edit that is reported read-only and not editable while it is read-only (Qt 6 reports
// every line edit editable). Its text stays readable, with the caret and the selection.
void reportReadOnly(QLineEdit* edit);
// To be called when such an edit's read-only state changes: assistive tools get the right kind.
void readOnlyChanged(QLineEdit* edit);


} // namespace accessibility
} // namespace toolkit
