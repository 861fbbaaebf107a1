// GEO on a PostgreSQL server with several users at once, and what happens when the server or
// the network fails: clear German messages with the server's text, nothing half written,
// never a wait without end; and copying GEO to a server and back.
#include "common/ServerSupport.h"
#include "common/TcpProxy.h"
#include "common/TestSupport.h"
#include "data/GeoImport.h"
#include "render/rows/GeoPlaceRows.h"
#include "render/rows/GeoPlaceRowsCache.h"
#include "store/DbLocation.h"
#include "store/GeoDatabase.h"
#include "store/GeoRecordset.h"
#include "store/GeoSqlDialect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KELVO_REQUIRE_SERVER();
        m_pScratch = std::make_unique<TestServer::CScratchDatabase>();
        m_strAddress = m_pScratch->Address();
        m_nPort = m_strAddress.section(':', -1).section('/', 0, 0).toInt();
    }

    // The scratch database's address through another port (a relay).
    QString Through(int port) const {
        return QString(m_strAddress)
            .replace(QStringLiteral(":%1/").arg(m_nPort), QStringLiteral(":%1/").arg(port));
    }

    // n rows of AT imported in one transaction.
    QString Rows(int n, const QString& name = "rows.txt") {
        QByteArray lines;
        for (int i = 0; i < n; ++i)
            lines += TestSupport::GeoNamesLine("AT", QString::number(1000 + i), "Ort", "", "", "",
                                               "47.5", "13.5");
        return TestSupport::WriteFile(m_dir.filePath(name), lines);
    }

    static QString Memo(CGeoDatabase& db, int key) {
        CGeoRecordset rs(db);
        if (!rs.Open(db.Sql().RowByKey(db.m_Table, QString::number(key))) || !rs.MoveNext())
            return QStringLiteral("<kein Satz: %1>").arg(rs.Error());
        return rs.FieldText(GEO_MEMO);
    }

    static bool SaveMemo(CGeoDatabase& db, int key, const QString& memo) {
        QStringList values(db.m_Table.m_nFields);
        values[GEO_ID] = QString::number(key);
        values[GEO_MEMO] = memo;
        return db.UpdateFields(db.m_Table, values, {GEO_MEMO});
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestServer::CScratchDatabase> m_pScratch;
    QString m_strAddress;
    int m_nPort = 0;
};

} // namespace

TEST_F(ServerTest, TwoUsersSeeEachOthersMemosAndLoseNone) {
    CGeoDatabase a, b;
    ASSERT_TRUE(a.Open(m_strAddress)) << a.OpenError().toStdString();
    ASSERT_TRUE(b.Open(m_strAddress)) << b.OpenError().toStdString();
    ASSERT_TRUE(CGeoImporter(a).Run({Rows(3)}).ok);
    EXPECT_EQ(b.GetRecordCount("GEO"), 3);

    // What one writes the other reads when it reads again; saves on different rows both stay.
    EXPECT_TRUE(SaveMemo(a, 1, "von A"));
    EXPECT_EQ(Memo(b, 1), "von A");
    EXPECT_TRUE(SaveMemo(b, 2, "von B"));
    EXPECT_TRUE(SaveMemo(a, 3, "auch von A"));
    for (CGeoDatabase* db : {&a, &b}) {
        EXPECT_EQ(Memo(*db, 1), "von A");
        EXPECT_EQ(Memo(*db, 2), "von B");
        EXPECT_EQ(Memo(*db, 3), "auch von A");
    }
}

TEST_F(ServerTest, ReadersSeeAnImportWholeOrNotAtAll) {
    CGeoDatabase writer, reader;
    ASSERT_TRUE(writer.Open(m_strAddress));
    ASSERT_TRUE(reader.Open(m_strAddress));
    ASSERT_TRUE(CGeoImporter(writer).Run({Rows(5)}).ok);

    // An import's rows are sent as they come but shown to others only at its COMMIT.
    ASSERT_TRUE(writer.Execute(writer.Sql().BeginWrite()));
    CGeoRecordset insert(writer);
    ASSERT_TRUE(insert.Open(writer.Sql().InsertRow(writer.m_Table)));
    QVariantList values(writer.m_Table.m_nFields - 1);
    values[GEO_STAAT - 1] = "DE";
    for (int i = 0; i < 2500; ++i)
        ASSERT_TRUE(insert.Rebind(values) && insert.ExecuteInBatch()) << i;
    EXPECT_EQ(reader.GetRecordCount("GEO"), 5);
    ASSERT_TRUE(writer.Execute("COMMIT")) << writer.LastError().toStdString();
    EXPECT_EQ(reader.GetRecordCount("GEO"), 2505);

    // A row the server refuses in the middle of a batch fails the COMMIT: nothing is stored.
    ASSERT_TRUE(writer.Execute(writer.Sql().BeginWrite()));
    bool sent = true;
    for (int i = 0; i < 1500 && sent; ++i) {
        values[GEO_ORT - 1] = i == 700 ? QString("") : QString("Ort");
        sent = insert.Rebind(values) && insert.ExecuteInBatch();
    }
    EXPECT_FALSE(sent && writer.Execute("COMMIT"));
    EXPECT_TRUE(writer.Execute("ROLLBACK")) << writer.LastError().toStdString();
    EXPECT_EQ(reader.GetRecordCount("GEO"), 2505);
    EXPECT_EQ(writer.GetRecordCount("GEO"), 2505);
}

TEST_F(ServerTest, TwoProcessesImportAtOnce) {
    const QString first = Rows(3000, "first.txt"), second = Rows(2000, "second.txt");
    {
        CGeoDatabase db; // the schema exists before both start
        ASSERT_TRUE(db.Open(m_strAddress));
    }
    QProcess one, two;
    for (QProcess* p : {&one, &two})
        p->setProcessChannelMode(QProcess::MergedChannels);
    one.start(KELVO_CLI_PATH, {"import", "--append", "--db", m_strAddress, first});
    two.start(KELVO_CLI_PATH, {"import", "--append", "--db", m_strAddress, second});
    ASSERT_TRUE(one.waitForFinished(120000) && two.waitForFinished(120000));
    EXPECT_EQ(one.exitCode(), 0) << one.readAll().toStdString();
    EXPECT_EQ(two.exitCode(), 0) << two.readAll().toStdString();
    CGeoDatabase db;
    ASSERT_TRUE(db.Open(m_strAddress));
    EXPECT_EQ(db.GetRecordCount("GEO"), 5000);
}

TEST_F(ServerTest, ServerDownWrongPasswordOrAddressAreSaidInGerman) {
    CGeoDatabase db; // nothing listens on port 1
    EXPECT_FALSE(db.Open(QStringLiteral("postgresql://kelvo@127.0.0.1:1/kelvo")));
    EXPECT_TRUE(
        db.OpenError().startsWith("Keine Verbindung zum Datenbankserver kelvo@127.0.0.1:1/kelvo"))
        << db.OpenError().toStdString();
    EXPECT_TRUE(db.OpenError().contains("refused")) << db.OpenError().toStdString();
    EXPECT_FALSE(db.IsOpen());

    EXPECT_FALSE(db.Open(QStringLiteral("postgresql://kelvo:geheim@127.0.0.1/kelvo")));
    EXPECT_TRUE(db.OpenError().contains("Kennwort gehört nicht in die Adresse"));
    EXPECT_FALSE(db.Open(QStringLiteral("postgresql://kelvo@127.0.0.1:5432")));
    EXPECT_TRUE(db.OpenError().contains("Datenbank fehlt"));

    // The password comes from the environment or the password file, never from the address.
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PGPASSWORD", "falsch");
    environment.insert("PGPASSFILE", m_dir.filePath("keine"));
    cli.setProcessEnvironment(environment);
    cli.start(KELVO_CLI_PATH, {"search", "--db", m_strAddress, "x"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_TRUE(err.contains("Keine Verbindung zum Datenbankserver")) << err.toStdString();
    EXPECT_TRUE(err.contains("password authentication failed")) << err.toStdString();
}

TEST_F(ServerTest, LostConnectionFailsTheReadOrSaveAndTheNextOneConnectsAgain) {
    {
        CGeoDatabase db;
        ASSERT_TRUE(db.Open(m_strAddress));
        ASSERT_TRUE(CGeoImporter(db).Run({Rows(4000)}).ok);
    }
    CTcpProxy relay(m_nPort);
    CGeoDatabase db;
    ASSERT_TRUE(db.Open(Through(relay.Port()))) << db.OpenError().toStdString();

    // The network goes in the middle of the rows: the read ends with a German message.
    relay.CutAfter(100000);
    CGeoRecordset rs(db);
    ASSERT_TRUE(rs.Open(db.Sql().StandardQuery(db.m_Table)));
    int read = 0;
    while (rs.MoveNext())
        ++read;
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 4000);
    EXPECT_TRUE(rs.Error().startsWith("Die Verbindung zum Datenbankserver ist unterbrochen"))
        << rs.Error().toStdString();

    // A save while the network is down fails; once it is back, the same save succeeds.
    relay.Cut();
    relay.CutAfter(0);
    EXPECT_FALSE(SaveMemo(db, 7, "getippt"));
    EXPECT_FALSE(db.LastError().isEmpty());
    relay.CutAfter(-1);
    EXPECT_TRUE(SaveMemo(db, 7, "getippt")) << db.LastError().toStdString();
    EXPECT_EQ(Memo(db, 7), "getippt");

    // Lost inside a transaction: nothing of it is stored, and only the ROLLBACK succeeds.
    CGeoRecordset update(db);
    ASSERT_TRUE(update.Open(db.Sql().UpdateFields(db.m_Table, {GEO_MEMO})));
    ASSERT_TRUE(db.Execute(db.Sql().BeginWrite()));
    EXPECT_TRUE(update.Rebind({"halb", 8}) && update.Execute());
    relay.Cut();
    EXPECT_FALSE(update.Rebind({"halb", 9}) && update.Execute());
    EXPECT_FALSE(db.Execute("COMMIT"));
    EXPECT_TRUE(db.LastError().contains("nichts davon ist gespeichert"))
        << db.LastError().toStdString();
    EXPECT_TRUE(db.Execute("ROLLBACK"));
    EXPECT_EQ(Memo(db, 8), "");
}

TEST_F(ServerTest, WaitingForTheServerEndsWhenTheUserGivesUpOrAfterTenSeconds) {
    CTcpProxy relay(m_nPort);
    CGeoDatabase db;
    ASSERT_TRUE(db.Open(Through(relay.Port())));
    int asked = 0, done = 0;
    db.SetWaitHook([&](bool waiting) { (waiting ? asked : done) += 1; });
    db.SetGiveUpHook([&](int elapsed) { return elapsed >= 500; });
    relay.Freeze(true);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(db.GetRecordCount("GEO"), 0);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(SaveMemo(db, 1, "x")); // still frozen: connecting again is given up too
    EXPECT_TRUE(db.LastError().contains("Keine Verbindung")) << db.LastError().toStdString();
    relay.Freeze(false);
    EXPECT_TRUE(db.Execute("SELECT 1")) << db.LastError().toStdString();

    // Connecting to a server that never answers gives up within ten seconds.
    relay.Freeze(true);
    timer.restart();
    CGeoDatabase other;
    EXPECT_FALSE(other.Open(Through(relay.Port())));
    EXPECT_LT(timer.elapsed(), 12000);
    EXPECT_TRUE(other.OpenError().contains("timeout")) << other.OpenError().toStdString();
}

TEST_F(ServerTest, CopyMovesGeoWithMemosAndKeysBothWaysAllOrNothing) {
    // A file with gaps in its keys, memos of several lines and umlauts, fields without value.
    const QString file = m_dir.filePath("Kelvo.mde");
    {
        CGeoDatabase db;
        ASSERT_TRUE(db.Open(file));
        ASSERT_EQ(TestSupport::InsertRows(db, {GEO_STAAT, GEO_PLZ, GEO_ORT, GEO_MEMO},
                                          {{"DE", "80331", "München", "Zeile 1\nZeile 2\t\\Ende\r"},
                                           {"AT", "1010", "Wien", ""},
                                           {"CH", "8001", "Zürich", "Straße"},
                                           {"DE", "", "ohne PLZ", "o'Neill"}}),
                  "");
        ASSERT_TRUE(db.Execute("DELETE FROM GEO WHERE ID_Geo = 2"));
    }
    auto dump = [](const QString& where) {
        CGeoDatabase db;
        EXPECT_TRUE(db.Open(where)) << db.OpenError().toStdString();
        CGeoRecordset rs(db);
        QStringList lines;
        EXPECT_TRUE(rs.Open(db.Sql().StandardQuery(db.m_Table)));
        while (rs.MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.FieldCount(); ++i)
                fields << (rs.IsNull(i) ? "<NULL>" : rs.FieldText(i));
            lines << fields.join('|');
        }
        return lines;
    };
    const QStringList rows = dump(file);
    ASSERT_EQ(rows.size(), 3);

    QString out, err;
    ASSERT_EQ(TestSupport::RunCli({"copy", "--from", file, "--to", m_strAddress}, m_dir.path(),
                                  &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("3 Zeilen von %1 nach %2 kopiert.\n").arg(file, m_strAddress));
    EXPECT_EQ(dump(m_strAddress), rows);
    // Back into a new file: the same rows; new rows are numbered after the largest key.
    const QString back = m_dir.filePath("zurueck.mde");
    ASSERT_EQ(TestSupport::RunCli({"copy", "--from", m_strAddress, "--to", back}, m_dir.path()), 0);
    EXPECT_EQ(dump(back), rows);
    for (const QString& where : {m_strAddress, back}) {
        CGeoDatabase db;
        ASSERT_TRUE(db.Open(where));
        ASSERT_EQ(TestSupport::InsertRows(db, {GEO_STAAT}, {{"FL"}}), "");
        EXPECT_TRUE(dump(where).last().startsWith("5|FL|")) << where.toStdString();
    }

    // Never over rows that are there; nothing changes.
    EXPECT_EQ(TestSupport::RunCli({"copy", "--from", file, "--to", back}, m_dir.path(), &out, &err),
              1);
    EXPECT_TRUE(err.contains("enthält schon 4 Zeilen")) << err.toStdString();
    EXPECT_EQ(dump(back).size(), 4);

    // A row the server refuses halfway: nothing arrives. A source that breaks off halfway: the
    // new file does not appear.
    TestServer::CScratchDatabase other;
    {
        CGeoDatabase db;
        ASSERT_TRUE(db.Open(other.Address()));
        ASSERT_TRUE(db.Execute("CREATE FUNCTION no_zurich() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN IF NEW.ort = 'Zürich' THEN RAISE EXCEPTION 'kein "
                               "Zürich'; END IF; RETURN NEW; END $$"));
        ASSERT_TRUE(db.Execute("CREATE TRIGGER no_zurich BEFORE INSERT ON geo FOR EACH ROW "
                               "EXECUTE FUNCTION no_zurich()"));
    }
    EXPECT_EQ(TestSupport::RunCli({"copy", "--from", file, "--to", other.Address()}, m_dir.path(),
                                  &out, &err),
              1);
    EXPECT_TRUE(err.contains("kein Zürich") && err.contains("Nichts wurde kopiert."))
        << err.toStdString();
    EXPECT_TRUE(dump(other.Address()).isEmpty());

    {
        CGeoDatabase db;
        ASSERT_TRUE(db.Open(other.Address()));
        ASSERT_TRUE(CGeoImporter(db).Run({Rows(5000)}).ok);
    }
    const int port = other.Address().section(':', -1).section('/', 0, 0).toInt();
    CTcpProxy relay(port);
    relay.CutAfter(100000);
    const QString cut = m_dir.filePath("abgebrochen.mde");
    EXPECT_EQ(TestSupport::RunCli({"copy", "--from",
                                   QString(other.Address())
                                       .replace(QStringLiteral(":%1/").arg(port),
                                                QStringLiteral(":%1/").arg(relay.Port())),
                                   "--to", cut},
                                  m_dir.path(), &out, &err),
              1);
    EXPECT_TRUE(err.contains("unterbrochen")) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(cut));
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.mde*"}, QDir::Files),
              QStringList({"Kelvo.mde", "zurueck.mde"}));
}

TEST_F(ServerTest, MapRowsAreKeptUntilAnyoneChangesTheData) {
    CGeoDatabase a, b;
    ASSERT_TRUE(a.Open(m_strAddress));
    ASSERT_TRUE(b.Open(m_strAddress));
    ASSERT_TRUE(CGeoImporter(a).Run({Rows(3)}).ok);
    auto rows = [&a] { return CGeoPlaceRowsCache::Of(a).Rows(true, {}, nullptr); };
    const std::shared_ptr<const CGeoPlaceRows> first = rows();
    ASSERT_EQ(first->Size(), 3u);
    EXPECT_EQ(rows().get(), first.get()); // nothing changed: nothing read

    EXPECT_TRUE(SaveMemo(b, 1, "von B")); // another user's commit
    const std::shared_ptr<const CGeoPlaceRows> second = rows();
    EXPECT_NE(second.get(), first.get());

    // Inside this connection's own transaction rows are always read again, so that none
    // read halfway through it are kept after it.
    ASSERT_TRUE(a.BeginWrite());
    ASSERT_EQ(TestSupport::InsertRows(a, {GEO_STAAT, GEO_LANGENGRAD, GEO_BREITENGRAD},
                                      {{"DE", "10", "50"}}),
              "");
    const std::shared_ptr<const CGeoPlaceRows> during = rows();
    EXPECT_EQ(during->Size(), 4u);
    ASSERT_TRUE(TestSupport::InsertRows(a, {GEO_STAAT}, {{"AT"}}).isEmpty());
    EXPECT_EQ(rows()->Size(), 5u);
    ASSERT_TRUE(a.CommitWrite());
    EXPECT_EQ(rows()->Size(), 5u);
    EXPECT_EQ(CGeoPlaceRowsCache::Of(b).Rows(true, {}, nullptr)->Size(), 5u);
}

TEST_F(ServerTest, CopyIntoTheServerWaitsForAnImportAndNeverFillsGeoTwice) {
    const QString file = m_dir.filePath("quelle.mde");
    {
        CGeoDatabase db;
        ASSERT_TRUE(db.Open(file));
        ASSERT_TRUE(CGeoImporter(db).Run({Rows(2000)}).ok);
    }
    auto startCopy = [&](QProcess& process) {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(KELVO_CLI_PATH),
                      {"copy", "--from", file, "--to", m_strAddress});
        ASSERT_TRUE(process.waitForStarted());
    };
    auto finish = [](QProcess& process) {
        EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(60000));
        return process.exitCode();
    };

    // An import holds the server's import lock and has written rows it has not committed:
    // the copy waits and then finds GEO no longer empty.
    CGeoDatabase importer;
    ASSERT_TRUE(importer.Open(m_strAddress)) << importer.OpenError().toStdString();
    ASSERT_EQ(importer.TryBeginImport(), CGeoDatabase::ImportLock::Taken);
    ASSERT_EQ(TestSupport::InsertRows(importer, {GEO_STAAT}, {{"FL"}}), "");
    QProcess waiting;
    startCopy(waiting);
    QByteArray said;
    while (!said.contains("Ein anderer Import") && waiting.state() == QProcess::Running) {
        waiting.waitForReadyRead(100);
        said += waiting.readAllStandardError();
    }
    EXPECT_TRUE(said.contains("Ein anderer Import läuft gerade; kelvo-cli wartet"))
        << said.toStdString();
    ASSERT_TRUE(importer.CommitWrite()) << importer.LastError().toStdString();
    EXPECT_EQ(finish(waiting), 1);
    said += waiting.readAllStandardError();
    EXPECT_TRUE(said.contains("enthält schon 1 Zeile;")) << said.toStdString();
    EXPECT_EQ(importer.GetRecordCount("GEO"), 1);

    // Two copies into an empty GEO at once: one copies, the other one then finds the rows.
    ASSERT_TRUE(importer.Execute("DELETE FROM geo"));
    QProcess first, second;
    startCopy(first);
    startCopy(second);
    const int firstStatus = finish(first), secondStatus = finish(second);
    EXPECT_EQ(firstStatus + secondStatus, 1);
    const QByteArray refused = (firstStatus ? first : second).readAllStandardError();
    EXPECT_TRUE(refused.contains("enthält schon 2000 Zeilen")) << refused.toStdString();
    EXPECT_EQ(importer.GetRecordCount("GEO"), 2000);
}
