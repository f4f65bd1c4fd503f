#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

namespace toolkit {

class SkinData;

// The skinned message box. Each call shows a modal box over the window of this object's parent
// widget (or the active window), with its own skinned frame, an icon, the text and the buttons.
class SkinMessage : public QObject {
    Q_OBJECT

public:
    enum MessageType { Warning, Error, Information, Confirmation };
    Q_ENUM(MessageType)

    // The values are also the codes messageDlg returns.
    enum Button {
        OK = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)

    explicit SkinMessage(QObject* parent = nullptr);
    ~SkinMessage() override;

    SkinData* skinData() const;
    void setSkinData(SkinData* data);
    QString buttonSkinDataName() const { return m_buttonSkinDataName; }
    void setButtonSkinDataName(const QString& name);
    QString messageLabelSkinDataName() const { return m_labelSkinDataName; }
    void setMessageLabelSkinDataName(const QString& name);

    // For the text and the buttons; Arial, height 14 unless set.
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    // Arial, height 14, bold unless set.
    QFont captionFont() const { return m_captionFont; }
    void setCaptionFont(const QFont& font);

    // "警告", "錯誤", "資訊", "確認".
    static QString caption(MessageType type);

    // Shows the box and returns the code of the button pressed. Esc and the close button answer
    // with Cancel if there is one, else No, else OK. No buttons at all means OK alone.
    // The first button (OK or Yes) has the focus.
    int messageDlg(const QString& text, MessageType type, Buttons buttons);
    // messageDlg(text, Warning, OK)
    void warning(const QString& text);

private:
    QWidget* ownerWindow() const;

    QPointer<SkinData> m_data;
    QString m_buttonSkinDataName;
    QString m_labelSkinDataName;
    QFont m_font;
    QFont m_captionFont;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SkinMessage::Buttons)

} // namespace toolkit
