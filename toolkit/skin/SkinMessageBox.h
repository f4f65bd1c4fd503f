#pragma once

#include "toolkit/skin/SkinMessage.h"

#include <QDialog>

class QLabel;

namespace toolkit {

class SkinButton;
class SkinData;
class SkinForm;
class SkinStdLabel;

// The dialog SkinMessage shows: icon and text above a strip of buttons, in a skinned frame.
class SkinMessageBox : public QDialog {
    Q_OBJECT

public:
    struct Look {
        SkinData* data = nullptr;
        QString buttonSkinDataName;
        QString labelSkinDataName;
        QFont font;
        QFont captionFont;
    };

    SkinMessageBox(const QString& text, SkinMessage::MessageType type, SkinMessage::Buttons buttons,
                   const Look& look, QWidget* parent);
    ~SkinMessageBox() override;

    SkinButton* button(SkinMessage::Button which) const;

    // Centres the box over w's window, or the screen when w is null, inside the screen.
    void placeOver(QWidget* w);

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap iconPixmap(SkinMessage::MessageType type, int size) const;

    SkinData* m_data;
    SkinForm* m_frame;
    QLabel* m_icon;
    SkinStdLabel* m_label;
    QWidget* m_buttonBar;
    QList<QPair<SkinMessage::Button, SkinButton*>> m_buttons;
    int m_escapeCode = SkinMessage::OK; // what Esc and the close button answer with
};

} // namespace toolkit
