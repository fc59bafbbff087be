// Every window the gallery draws, as assistive technology sees it: each
// control a person can reach with the keyboard has a name to be announced
// by, and a window's row of status panels is a status bar. The gallery runs
// as `torvale --gallery` runs it, on a small demo database; each window is
// looked at when the gallery hides it again after its picture.
#include "Gallery.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/Schema.h"
#include "demo/DemoData.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QMap>
#include <QFrame>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace torvale;

namespace {

// What one window offers assistive technology.
struct WindowReport
{
    QStringList unnamed;       // focusable controls without a name
    QStringList notStatusBars; // status panels of another role
    int focusable = 0;
};

QString describe(const QWidget *w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char(' ') + w->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(button->text());
    return text;
}

// A control a person reaches with Tab: it takes focus itself (no proxy
// takes it for it), is enabled and is shown when its window is.
bool isFocusable(const QWidget *w, const QWidget *window)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(window);
}

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

QAccessible::Role accessibleRole(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->role() : QAccessible::NoRole;
}

// A status bar or a widget that stands for one (objectName StatusBar1,
// the name the program's windows have always given their panel row).
bool isStatusPanels(const QWidget *w)
{
    static const QRegularExpression name(QStringLiteral("^StatusBar\\d*$"));
    // A plain line under the panels (the invoice viewer's StatusBar2) shows
    // nothing and is no status bar.
    if (const auto *frame = qobject_cast<const QFrame *>(w);
        frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine))
        return false;
    return qobject_cast<const QStatusBar *>(w) || name.match(w->objectName()).hasMatch();
}

WindowReport inspect(QWidget *window)
{
    WindowReport report;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (w != window && w->window() != window)
            continue; // a window of its own is looked at by itself
        if (isStatusPanels(w) && w->isVisibleTo(window) && accessibleRole(w) != QAccessible::StatusBar)
            report.notStatusBars << describe(w);
        if (w == window || !isFocusable(w, window))
            continue;
        ++report.focusable;
        if (accessibleName(w).isEmpty())
            report.unnamed << describe(w);
    }
    return report;
}

// Looks at each window as the gallery hides it after its picture.
class WindowWatcher : public QObject
{
public:
    QMap<QString, WindowReport> reports;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && !w->objectName().isEmpty() && type != Qt::Popup && type != Qt::ToolTip &&
                !reports.contains(w->objectName()))
                reports.insert(w->objectName(), inspect(w));
        }
        return false;
    }
};

// A demo database as `torvale-admin demo` fills it, a small one.
bool makeDemo(const QString &folder, QString *error)
{
    try {
        const auto conn =
            Connection::open(ConnectionString::forDataFolder(folder), Connection::OpenMode::Create);
        Schema::init(*conn);
        const QDate today = QDate::currentDate();
        DemoData::fill(*conn, DemoSize::scaled(40), today);
        const auto reg = Connection::open(
            ConnectionString::forSqliteFile(QDir(folder).filePath(Schema::placementFileName())),
            Connection::OpenMode::Create);
        Schema::initPlacementRegister(*reg);
        DemoData::fillPlacements(*reg, 5, today);
    } catch (const std::exception &e) {
        *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}

} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFocusableControlHasAName_data();
    void everyFocusableControlHasAName();
    void statusPanelsAreAStatusBar_data();
    void statusPanelsAreAStatusBar();

private:
    QTemporaryDir m_data;
    QTemporaryDir m_pictures;
    WindowWatcher m_watcher;
};

void TestGallery::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_data.isValid() && m_pictures.isValid());
    QString error;
    QVERIFY2(makeDemo(m_data.path(), &error), qPrintable(error));
    qApp->installEventFilter(&m_watcher);
    const int exitCode = renderGallery(m_data.path(), QString(), m_pictures.path());
    qApp->removeEventFilter(&m_watcher);
    QCOMPARE(exitCode, 0);
    // The gallery drew the program's windows, each looked at once: the
    // account screen, windows of every area, and many more.
    for (const char *name : {"TORVALE", "FrmMakePayment", "FrmShowViewer", "frmCodeList",
                             "frmChooseCollector", "frmOptions", "frmShowAging"}) {
        QVERIFY2(m_watcher.reports.contains(QString::fromLatin1(name)),
                 qPrintable(m_watcher.reports.keys().join(QStringLiteral(", "))));
    }
    QVERIFY2(m_watcher.reports.size() >= 50, qPrintable(QString::number(m_watcher.reports.size())));
    QVERIFY(m_watcher.reports.value(QStringLiteral("TORVALE")).focusable > 10);
}

void TestGallery::everyFocusableControlHasAName_data()
{
    QTest::addColumn<QStringList>("unnamed");
    for (auto it = m_watcher.reports.cbegin(); it != m_watcher.reports.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.value().unnamed;
}

void TestGallery::everyFocusableControlHasAName()
{
    QFETCH(QStringList, unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void TestGallery::statusPanelsAreAStatusBar_data()
{
    QTest::addColumn<QStringList>("others");
    for (auto it = m_watcher.reports.cbegin(); it != m_watcher.reports.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.value().notStatusBars;
}

void TestGallery::statusPanelsAreAStatusBar()
{
    QFETCH(QStringList, others);
    QVERIFY2(others.isEmpty(), qPrintable(others.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
