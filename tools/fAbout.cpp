#include "fAbout.h"

#include "platform/core/ProductVersion.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr QSize kBoxSize(460, 300);
constexpr int kBandHeight = 112;
const QColor kLinkBlue(0, 0, 255);

// An arrow head at the end of a stream line, pointing along its last direction.
void arrowHead(QPainter &painter, const QPointF &tip, const QPointF &from)
{
    const QLineF back(tip, from);
    QLineF left = back;
    left.setLength(9);
    left.setAngle(back.angle() + 25);
    QLineF right = back;
    right.setLength(9);
    right.setAngle(back.angle() - 25);
    painter.drawLine(left);
    painter.drawLine(right);
}
} // namespace

fAbout::fAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fAbout"));
    // A fixed border without caption, close, minimise or maximise box; as a dialog of the main window it
    // stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kBoxSize);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_picture = backgroundPicture(kBoxSize);

    m_label1 = new QLabel(QStringLiteral("Quorvalent"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont makerFont = m_label1->font();
    makerFont.setPointSizeF(13.8);
    m_label1->setFont(makerFont);
    QPalette whiteText = m_label1->palette();
    whiteText.setColor(QPalette::WindowText, Qt::white);
    m_label1->setPalette(whiteText);
    m_label1->setGeometry(180, 12, kBoxSize.width() - 180 - 18, 32);

    m_lblInfo = new QLabel(this);
    m_lblInfo->setObjectName(QStringLiteral("lbl_info"));
    m_lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblInfo->setWordWrap(true);
    m_lblInfo->setGeometry(28, kBandHeight + 22, kBoxSize.width() - 56, 100);

    m_lblClose = new QLabel(QStringLiteral("close"), this);
    m_lblClose->setObjectName(QStringLiteral("lblClose"));
    m_lblClose->setAlignment(Qt::AlignCenter);
    QPalette blue = m_lblClose->palette();
    blue.setColor(QPalette::WindowText, kLinkBlue);
    m_lblClose->setPalette(blue);
    m_lblClose->setCursor(Qt::PointingHandCursor);
    // Wide enough for the bold form, so the link does not move when it lights up.
    QFont bold = m_lblClose->font();
    bold.setBold(true);
    const int linkWidth = QFontMetrics(bold).horizontalAdvance(m_lblClose->text()) + 20;
    m_lblClose->setGeometry((kBoxSize.width() - linkWidth) / 2, kBoxSize.height() - 44, linkWidth, 28);

    // Enter and Esc close the box through this button, which lies beyond the right edge.
    m_cmdClose = new QPushButton(QStringLiteral("close"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmd_Close"));
    m_cmdClose->setDefault(true);
    m_cmdClose->setGeometry(kBoxSize.width() + 40, 10, 80, 30);
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    // The maker's name keeps the moves over it to itself: it is neither background nor info text.
    setMouseTracking(true);
    for (QLabel *label : {m_label1, m_lblInfo, m_lblClose}) {
        label->setMouseTracking(true);
        label->installEventFilter(this);
    }

    // Errors while centring or setting the text are of no consequence to the box; there are none to skip.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    m_lblInfo->setText(
        QStringLiteral("<b>KELM Zephyrax01</b><br>LNS device plug-in for the Zephyrax01 fume-hood airflow "
                       "controller<br>Version ") +
        ProductVersion::text());
}

bool fAbout::linkHighlighted() const
{
    return m_lblClose->font().bold() && m_lblClose->font().underline();
}

void fAbout::setLinkHighlighted(bool on)
{
    if (linkHighlighted() == on)
        return;
    QFont font = m_lblClose->font();
    font.setBold(on);
    font.setUnderline(on);
    m_lblClose->setFont(font);
}

void fAbout::mouseMoveEvent(QMouseEvent *event)
{
    setLinkHighlighted(false);
    QDialog::mouseMoveEvent(event);
}

bool fAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lblClose) {
        if (event->type() == QEvent::MouseMove) {
            setLinkHighlighted(true);
            return true; // the box's own handler would put the link back to normal
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            accept();
            return true;
        }
    } else if (watched == m_lblInfo && event->type() == QEvent::MouseMove) {
        setLinkHighlighted(false);
    } else if (watched == m_label1 && event->type() == QEvent::MouseMove) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void fAbout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

QImage fAbout::backgroundPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = size.width();

    // A band of deep blue that lightens towards the right, as the air does on its way out.
    QLinearGradient band(0, 0, w, kBandHeight);
    band.setColorAt(0.0, QColor(10, 34, 82));
    band.setColorAt(0.6, QColor(18, 78, 140));
    band.setColorAt(1.0, QColor(40, 128, 178));
    painter.fillRect(QRectF(0, 0, w, kBandHeight), band);

    // The hood at the left: cabinet, sash and work surface in white lines.
    painter.setPen(QPen(QColor(255, 255, 255, 210), 2));
    const QRectF cabinet(22, 16, 92, 84);
    painter.drawRect(cabinet);
    painter.drawLine(QPointF(cabinet.left(), 52), QPointF(cabinet.right(), 52)); // lower edge of the sash
    painter.drawLine(QPointF(cabinet.left() - 8, cabinet.bottom()),
                     QPointF(cabinet.right() + 8, cabinet.bottom()));
    painter.drawLine(QPointF(cabinet.center().x() - 16, cabinet.top()),
                     QPointF(cabinet.center().x() - 16, 4));
    painter.drawLine(QPointF(cabinet.center().x() + 16, cabinet.top()),
                     QPointF(cabinet.center().x() + 16, 4));

    // Stream lines: room air drawn in under the sash and carried up the duct, with chevrons along them.
    const QPen stream(QColor(160, 220, 255, 210), 1.6);
    const QPen chevron(QColor(255, 255, 255, 220), 1.6);
    for (int line = 0; line < 5; ++line) {
        const qreal y = 62 + line * 8;
        const qreal duct = cabinet.center().x() + (line - 2) * 4;
        QPainterPath path(QPointF(w - 18 - line * 26, y + 6));
        path.cubicTo(QPointF(w * 0.5, y + 4), QPointF(cabinet.right() + 40, y), QPointF(cabinet.right(), y));
        path.cubicTo(QPointF(cabinet.left() + 14, y), QPointF(duct, 60), QPointF(duct, cabinet.top()));
        path.lineTo(QPointF(cabinet.center().x() + (line - 2) * 2, 2));
        painter.setPen(stream);
        painter.drawPath(path);
        painter.setPen(chevron);
        for (qreal at : {0.18, 0.42}) {
            const QPointF point = path.pointAtPercent(at);
            const QPointF ahead = path.pointAtPercent(at + 0.01);
            arrowHead(painter, ahead, point - (ahead - point) * 3);
        }
    }
    // A thin rule under the band and a few soft waves in the lower corner.
    painter.fillRect(QRectF(0, kBandHeight, w, 3), QColor(120, 190, 230));
    painter.setPen(QPen(QColor(200, 226, 245), 1.2));
    for (int wave = 0; wave < 4; ++wave) {
        const qreal y = size.height() - 64 + wave * 12;
        QPainterPath path(QPointF(w * 0.58, y));
        path.cubicTo(QPointF(w * 0.72, y - 14), QPointF(w * 0.82, y + 14), QPointF(w, y - 4));
        painter.drawPath(path);
    }
    return picture;
}
