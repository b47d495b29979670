#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

// The about box: a white box with a picture of its own, the maker's name, the plug-in's name and
// version, and a "close" link. It has no caption and no close box: the link, Enter and Esc close it
// (through a button that lies beyond the box's right edge).
class fAbout : public QDialog
{
    Q_OBJECT
public:
    explicit fAbout(QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label1; }
    QLabel *lbl_info() const { return m_lblInfo; }
    QLabel *lblClose() const { return m_lblClose; }
    QPushButton *cmd_Close() const { return m_cmdClose; }
    // Whether the link shows bold and underlined (the mouse went over it last).
    bool linkHighlighted() const;

    // The background picture of a box of the given size, drawn here.
    static QImage backgroundPicture(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinkHighlighted(bool on);

    QLabel *m_label1;
    QLabel *m_lblInfo;
    QLabel *m_lblClose;
    QPushButton *m_cmdClose;
    QImage m_picture;
};
