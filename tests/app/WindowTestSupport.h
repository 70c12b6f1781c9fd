#pragma once
// What the window's tests over whole runs share: a folder standing in for the executable's, the window
// recording the calls the run makes on it, and a script writer that fails on cue.

#include "AppTestSupport.h"
#include "BitButton.h"
#include "Mainmenu.h"
#include "MessageBoxes.h"
#include "base/Exceptions.h"
#include "support/ExportRunSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace kv::test {

inline const QString kFixtures = QStringLiteral(KV_FIXTURES_DIR);

// Whether the shared fixtures hold the export set: a test of the window over it skips where they do not,
// since the window would stop at its box of missing files.
inline bool haveFixtureSet(const QString& set)
{
    return QDir(kFixtures + "/exports/" + set + "/V4SourceFiles").exists();
}

inline const QStringList kRequiredFiles { "appacc.db", "appbldgadd.db", "appchg.db", "appchgst.db", "appclose.db",
    "appitems.db", "appres.db", "approoms.db" };

// A folder standing in for the executable's: V4SourceFiles beside where the script goes.
class ExeFolder {
public:
    // Copies the named fixture set's tables, or the listed ones of it, into V4SourceFiles; with no set,
    // leaves V4SourceFiles absent.
    // `nameTemplate`: the folder's name, its XXXXXX made unique (the screenshots' folder has a short one).
    explicit ExeFolder(const QString& fixtureSet = {}, const QStringList& only = {}, const QString& nameTemplate = {})
        : m_dir(nameTemplate.isEmpty() ? QDir::tempPath() + "/" + QCoreApplication::applicationName() + "-XXXXXX"
                                       : QDir::tempPath() + "/" + nameTemplate)
    {
        if (fixtureSet.isEmpty())
            return;
        const QDir from(kFixtures + "/exports/" + fixtureSet + "/V4SourceFiles");
        QDir(m_dir.path()).mkdir("V4SourceFiles");
        for (const QString& name : from.entryList(QDir::Files)) {
            if (only.isEmpty() || only.contains(name))
                QFile::copy(from.filePath(name), sourceFolder() + name);
        }
    }
    std::string path() const { return (m_dir.path() + "/").toStdString(); }
    QString sourceFolder() const { return m_dir.path() + "/V4SourceFiles/"; }
    QString scriptPath() const { return m_dir.path() + "/KelvatropeV4Data.sql"; }

private:
    QTemporaryDir m_dir;
};

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The window with a look at every call the run makes on it.
class RecordingMain : public TMain {
public:
    using TMain::TMain;
    QStringList calls;
    std::function<void(int)> onPosition;

    void setCursor(TCursor cursor) override
    {
        TMain::setCursor(cursor);
        calls << (cursor == TCursor::crHourGlass ? "cursor hourglass" : "cursor default");
    }
    void setProgressBarVisible(bool visible) override
    {
        TMain::setProgressBarVisible(visible);
        calls << (visible ? "bar shown" : "bar hidden");
    }
    void setProgressPosition(int position) override
    {
        TMain::setProgressPosition(position);
        calls << QString("bar %1%2%3")
                     .arg(position)
                     .arg(ProgressBar1->isVisible() && !ConvertBtn->isVisible() ? " in the button's place" : "")
                     .arg(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor
                             ? ", hourglass"
                             : "");
        if (onPosition)
            onPosition(position);
    }
    void setConvertButtonVisible(bool visible) override
    {
        TMain::setConvertButtonVisible(visible);
        calls << (visible ? "button shown" : "button hidden");
    }
};

// The core's writer, failing once where the test says.
class FailingWriter : public ScriptWriter {
public:
    enum class Where { Create, Close };
    FailingWriter(Where where, int code)
        : m_where(where)
        , m_code(code)
    {
    }
    void create(const std::string& path) override
    {
        failIf(Where::Create);
        m_core->create(path);
    }
    TableFigures writeTable(TQuery& query, const std::string& table, ExportWindow& window) override
    {
        return m_core->writeTable(query, table, window);
    }
    void writeClosing() override { m_core->writeClosing(); }
    void close() override
    {
        failIf(Where::Close);
        m_core->close();
    }
    void abandon() noexcept override { m_core->abandon(); }

private:
    void failIf(Where where)
    {
        if (where == m_where && !m_failed) {
            m_failed = true;
            throw EInOutError(m_code);
        }
    }
    std::unique_ptr<ScriptWriter> m_core = makeScriptWriter();
    Where m_where;
    int m_code;
    bool m_failed = false;
};

} // namespace kv::test
