// The raw memory under the row store: the text blocks hold every text they
// take, at each block boundary, and the SQLite statement handle is read only
// when the driver runs on the program's own SQLite library.
#include <QLibrary>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTest>

#include "data/sqliterowreader.h"
#include "data/textblocks.h"

class TestRowStore : public QObject
{
    Q_OBJECT

private slots:
    void textBlocksHoldEveryText_data();
    void textBlocksHoldEveryText();
    void sqliteLibraryCheck_data();
    void sqliteLibraryCheck();
};

// A text to keep: its size in bytes and how it is kept ('b' bytes,
// 'l' Latin-1, 'u' UTF-16; a UTF-16 size is twice its code units).
struct Piece
{
    char form;
    int bytes;
};
using Pieces = QList<Piece>;
Q_DECLARE_METATYPE(Piece)

namespace {

// Distinct content for each piece, so a text written over another shows.
QString textOf(const Piece &piece, int index)
{
    QString text;
    const int length = piece.form == 'u' ? piece.bytes / 2 : piece.bytes;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        const int n = (i * 7 + index * 13) % 26;
        if (piece.form == 'u')
            text += QChar(char16_t(0x4E00 + n * 97 + index));
        else if (piece.form == 'l' && i % 5 == 4)
            text += QChar(char16_t(0xE0 + n));
        else
            text += QChar(char16_t('a' + n));
    }
    return text;
}

} // namespace

void TestRowStore::textBlocksHoldEveryText_data()
{
    QTest::addColumn<Pieces>("pieces");
    constexpr int First = 4096; // the first block
    constexpr int Longest = int(TextBlocks::LongestText);
    QTest::newRow("one short of the first block") << Pieces{{'b', First - 1}, {'b', 1}, {'b', 1}};
    QTest::newRow("the first block exactly") << Pieces{{'b', First}, {'b', 0}, {'b', 1}};
    QTest::newRow("one over the first block") << Pieces{{'b', First + 1}, {'b', 10}};
    QTest::newRow("over the room a block has left") << Pieces{{'b', 3000}, {'b', 1097}, {'l', 8193}, {'b', 5}};
    QTest::newRow("over the next growth step") << Pieces{{'b', 1000}, {'b', 3500}, {'b', 20 * 1024}, {'b', 9000}};
    QTest::newRow("the longest, one short and one over")
        << Pieces{{'b', 100}, {'b', Longest - 1}, {'l', Longest}, {'b', Longest + 1}, {'b', 7}};
    QTest::newRow("Latin-1 over a block") << Pieces{{'l', 4000}, {'l', 20000}, {'l', 3}};
    QTest::newRow("UTF-16 after an odd offset") << Pieces{{'b', 1}, {'u', First - 2}, {'b', 3}, {'u', First}};
    QTest::newRow("UTF-16, the longest and one over")
        << Pieces{{'b', 3}, {'u', Longest - 2}, {'u', Longest}, {'u', Longest + 2}, {'u', 2}};
    QTest::newRow("empty texts") << Pieces{{'b', 0}, {'u', 0}, {'l', 0}, {'b', First}, {'u', 0}};
    Pieces many;
    for (int i = 0; i < 3000; ++i)
        many << Piece{"blu"[i % 3], 100 + (i * 37) % 900 * 2};
    QTest::newRow("many, through every growth step") << many;
    Pieces alternating;
    for (int i = 0; i < 40; ++i)
        alternating << Piece{'b', 50} << Piece{'u', 30000 + i * 2} << Piece{'l', 3000 + i};
    QTest::newRow("long and short in turn") << alternating;
}

// Each text reads back whole once all are kept (under AddressSanitizer a
// write past a block's end is reported where it happens); a text over the
// longest is refused and changes nothing.
void TestRowStore::textBlocksHoldEveryText()
{
    QFETCH(Pieces, pieces);
    TextBlocks blocks;
    QList<std::optional<quint64>> references;
    QStringList texts;
    for (int i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces[i];
        const QString text = textOf(piece, i);
        texts << text;
        if (piece.form == 'b') {
            const QByteArray bytes = text.toLatin1();
            references << blocks.addBytes(bytes.constData(), bytes.size());
        } else {
            references << (piece.form == 'l' ? blocks.addLatin1(text) : blocks.addUtf16(text));
        }
        QCOMPARE(references.last().has_value(), piece.bytes <= TextBlocks::LongestText);
    }
    for (int i = 0; i < pieces.size(); ++i) {
        if (!references[i])
            continue;
        const quint64 reference = *references[i];
        const char *bytes = blocks.bytes(reference);
        const qsizetype length = TextBlocks::length(reference);
        QCOMPARE(length, texts[i].size());
        const QString back = pieces[i].form == 'u' ? QString(reinterpret_cast<const QChar *>(bytes), length)
                                                   : QString::fromLatin1(bytes, length);
        QVERIFY2(back == texts[i], qPrintable(QStringLiteral("text %1 of %2 bytes").arg(i).arg(pieces[i].bytes)));
        if (pieces[i].form == 'u')
            QCOMPARE(quintptr(bytes) % 2, quintptr(0));
    }
}

void TestRowStore::sqliteLibraryCheck_data()
{
    QTest::addColumn<QString>("library"); // a library file; empty: the SQLite driver's
    QTest::addColumn<bool>("shares");
    QTest::newRow("Qt's SQLite driver") << QString() << true;
    QTest::newRow("a library on the system SQLite") << QStringLiteral(STANDIN_SHARED) << true;
    QTest::newRow("a library with a copy of its own") << QStringLiteral(STANDIN_OWN) << false;
    QTest::newRow("a library with a hidden copy") << QStringLiteral(STANDIN_HIDDEN) << false;
    QTest::newRow("a library without SQLite") << QStringLiteral("QtCore") << false;
}

// The statement handle of a driver is read directly only when the driver's
// code calls the SQLite library the program calls; here the Debian driver
// does, and a stand-in for a driver built with SQLite inside does not.
void TestRowStore::sqliteLibraryCheck()
{
    QFETCH(QString, library);
    QFETCH(bool, shares);
    const void *address = nullptr;
    QLibrary standin(library);
    if (library.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        QVERIFY(db.driver());
        QCOMPARE(SqliteRowReader::driverSharesSqlite(db.driver()), shares);
        address = db.driver()->metaObject();
    } else if (library == QLatin1String("QtCore")) {
        address = &QObject::staticMetaObject;
    } else {
        QVERIFY2(standin.load(), qPrintable(standin.errorString()));
        address = reinterpret_cast<const void *>(standin.resolve("standinVersion"));
        QVERIFY(address);
    }
    QCOMPARE(SqliteRowReader::sharesSqlite(address), shares);
    QCOMPARE(SqliteRowReader::sharesSqlite(nullptr), false);
}

QTEST_MAIN(TestRowStore)
#include "tst_rowstore.moc"
