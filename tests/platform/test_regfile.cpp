/*
 * Exercises the registry text-file reader and writer. ParseRegFile turns REGEDIT4 text, in UTF-8
 * or in UTF-16 with a byte-order mark, into a list of operations; on failure it reports the first
 * bad line and returns no operations. SerializeRegFile writes a CRegTree node back as text. The
 * tests feed parsed operations into a tree as a hive load does, then check round trips, byte-exact
 * keeping of text that is not UTF-8, limits on key depth and path length, deletions accepted only
 * when the flag is true, and a tree deeper than any stack.
 */
#include <platform/RegFile.h>

#include <QTest>

using namespace lingwin;

namespace {

// Builds a tree from a file's operations, as a hive load does.
CRegTree Load(const QByteArray& text) {
    // With false, deletion lines are refused, as the "deletion in a hive" row shows; Load
    // therefore only ever sees key and SetValue operations.
    const CRegFileParse parse = ParseRegFile(text, false);
    // qFatal aborts the whole run, since a helper that returns a tree has no other way to fail the
    // current test.
    if (!parse.ok)
        qFatal("parse failed at line %d: %s", parse.errorLine, qPrintable(parse.error));
    CRegTree tree;
    for (const CRegFileOp& op : parse.ops) {
        // Every operation creates its key, so a section with no values, such as an empty key,
        // still appears in the tree.
        CRegKeyNode* node = tree.FindOrCreate(op.path);
        if (op.kind == CRegFileOp::SetValue)
            node->SetValue(op.name, op.value);
    }
    return tree;
}

// The text as UTF-16LE with its byte-order mark.
QByteArray Utf16(const QString& text) {
    // Each QChar is one 16-bit unit, so size() * 2 bytes cover the whole text, surrogate pairs
    // included.
    return QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A key path of `depth` segments, each `width` letters long.
QString NestedPath(int depth, int width = 1) {
    QStringList segments;
    for (int i = 0; i < depth; ++i)
        segments << QString(width, QLatin1Char('k'));
    // NestedPath(3, 2) gives kk\kk\kk: depth * width letters plus depth - 1 backslashes, 8
    // characters in all.
    return segments.join(QLatin1Char('\\'));
}

// A file holding one value in the key at `path` below HKEY_CURRENT_USER.
QByteArray KeyFile(const QString& path) {
    // The path goes unchanged into the section header, so the parser sees exactly the depth and
    // length under test.
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + path.toUtf8() + "]\n\"v\"=dword:00000001\n";
}

} // namespace

class TestRegFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every kind of value survives a write and a read byte for byte.
    void roundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        // String data here includes its terminating zero; the "size 0", "no terminator" and
        // "embedded zero" rows check that the writer reproduces whatever bytes are stored rather
        // than assuming a single terminator.
        QTest::newRow("plain string") << "Name" << uint(REG_SZ) << QByteArray("hello\0", 6);
        QTest::newRow("empty string") << "Empty" << uint(REG_SZ) << QByteArray("\0", 1);
        QTest::newRow("string of size 0") << "Zero" << uint(REG_SZ) << QByteArray();
        // The name and the data both hold a quote and backslashes, which have to be escaped in
        // quoted form and come back as the same bytes.
        QTest::newRow("quotes and backslashes") << "Q\"\\" << uint(REG_SZ) << QByteArray("C:\\a \"b\"\\\0", 11);
        QTest::newRow("cyrillic") << "Шаблон" << uint(REG_SZ) << QString("Общий").toUtf8().append('\0');
        QTest::newRow("newline in string") << "NL" << uint(REG_SZ) << QByteArray("a\nb\r\n\0", 6);
        QTest::newRow("no terminator") << "NoTerm" << uint(REG_SZ) << QByteArray("abc");
        QTest::newRow("embedded zero") << "Multi" << uint(REG_SZ) << QByteArray("a\0b\0", 4);
        QTest::newRow("invalid utf-8") << "Bad" << uint(REG_SZ) << QByteArray("\xff\xfe\0", 3);
        QTest::newRow("dword") << "D" << uint(REG_DWORD) << QByteArray("\x78\x56\x34\x12", 4);
        QTest::newRow("dword zero") << "D0" << uint(REG_DWORD) << QByteArray(4, '\0');
        // A two-byte DWORD must come back with its type and its two-byte size, so a plain
        // eight-digit dword line cannot be used for it.
        QTest::newRow("short dword") << "D2" << uint(REG_DWORD) << QByteArray("\x01\x02", 2);
        QTest::newRow("binary 3 bytes") << "B" << uint(REG_BINARY) << QByteArray("\x01\x02\x03", 3);
        QTest::newRow("binary empty") << "B0" << uint(REG_BINARY) << QByteArray();
        QTest::newRow("long binary") << "BL" << uint(REG_BINARY) << QByteArray(300, '\x7f');
        // The type number 11 has no named constant here; the round trip must keep both the number
        // and its 8 bytes.
        QTest::newRow("other type") << "Q" << uint(11) << QByteArray(8, '\x11');
        QTest::newRow("unnamed value") << "" << uint(REG_SZ) << QByteArray("default\0", 8);
    }
    void roundTrip() {
        QFETCH(QString, name);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        CRegTree tree;
        tree.FindOrCreate("Software\\Quorvex\\VELTA 5\\Lingwin\\Options")->SetValue(name, {type, data});
        // An empty prefix writes the tree from its root; exportsASubtree shows the prefix is the
        // written node's own path.
        const QByteArray text = SerializeRegFile(tree.Root(), HKEY_CURRENT_USER, QString());
        const CRegTree back = Load(text);
        // The lookup uses different letter case from the write, so key names match regardless of
        // case.
        const CRegKeyNode* node = back.Find("software\\QUORVEX\\velta 5\\lingwin\\options");
        QVERIFY(node);
        const CRegValue* value = node->FindValue(name);
        // The serialized text is the failure message, to show how the value was written.
        QVERIFY2(value, text.constData());
        QCOMPARE(value->type, DWORD(type));
        QCOMPARE(value->data, data);
    }

    // Covers the export-file form: CRLF line ends, a ; comment, @ for the unnamed value, a hex
    // list continued by a trailing backslash onto an indented line, spaces around =, and a key
    // with no values.
    void readsTheExportForm() {
        const QByteArray text = "REGEDIT4\r\n\r\n"
                                "; a comment\r\n"
                                "[HKEY_CURRENT_USER\\Software\\A]\r\n"
                                "@=\"unnamed\"\r\n"
                                "\"Bin\"=hex:01,02,\\\r\n"
                                "  03,04\r\n"
                                "\"Num\" = dword:0000002a\r\n"
                                "\"Str\"=\"x\"\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\A\\Empty]\r\n";
        const CRegTree tree = Load(text);
        const CRegKeyNode* a = tree.Find("Software\\A");
        QVERIFY(a);
        // @="unnamed" loads as the string plus its terminating zero, 8 bytes.
        QCOMPARE(a->FindValue("")->data, QByteArray("unnamed\0", 8));
        // The continued list joins 01,02 and 03,04 into four bytes; the names "bin" and "NUM"
        // match regardless of case.
        QCOMPARE(a->FindValue("bin")->data, QByteArray("\x01\x02\x03\x04", 4));
        QCOMPARE(a->FindValue("NUM")->data, CRegValue::Number(42).data);
        // Values keep the order they were written in; keys come out sorted.
        QCOMPARE(a->Values().size(), size_t(4));
        // The written order is the unnamed value, Bin, Num, Str, so Bin sits at index 1.
        QCOMPARE(a->Values()[1].name, QStringLiteral("Bin"));
        QVERIFY(tree.Find("Software\\A\\Empty"));
    }

    // Each damaged text must fail at the given line, counted from 1.
    void rejectsDamage_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\A]\n") << 1;
        // The unclosed section header is the third line, after REGEDIT4 and a blank line.
        QTest::newRow("truncated key") << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\A\n") << 3;
        QTest::newRow("value before key") << QByteArray("REGEDIT4\n\"a\"=\"b\"\n") << 2;
        QTest::newRow("unknown root") << QByteArray("REGEDIT4\n[HKEY_NOWHERE\\A]\n") << 2;
        QTest::newRow("bad dword") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:xyz\n") << 3;
        // Nine hex digits do not fit in 32 bits.
        QTest::newRow("dword too long") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n") << 3;
        QTest::newRow("cut string") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"half\n") << 3;
        QTest::newRow("bad hex") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:0g\n") << 3;
        QTest::newRow("garbage line") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\A]\nrubbish\n") << 3;
        QTest::newRow("binary junk") << QByteArray("\x01\x02\x03\xff garbage") << 1;
        // A [- deletion line is only accepted when the deletions flag is true.
        QTest::newRow("deletion in a hive") << QByteArray("REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n") << 2;
        // UTF-16 that holds half a character cannot be kept as it is in the UTF-8 the file is written in.
        QTest::newRow("lone surrogate in utf-16")
            << Utf16("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"x" + QString(QChar(0xD800)) + "\"\n") << 3;
        QTest::newRow("odd byte in utf-16") << Utf16("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n").append('\n') << 3;
        // 200 KB that would nest 100,000 keys.
        QTest::newRow("nested far too deep") << KeyFile(NestedPath(100000)) << 3;
    }
    void rejectsDamage() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        // Hive mode, as for a real hive load.
        const CRegFileParse parse = ParseRegFile(text, false);
        QVERIFY(!parse.ok);
        QCOMPARE(parse.errorLine, line);
        // A failed parse yields no operations, so nothing from a damaged file is applied.
        QVERIFY(parse.ops.empty());
    }

    // Text that is not UTF-8 stays as it was, byte for byte: in values, in
    // value names and in key names, through a read and a write.
    void undecodableBytesAreKept_data() {
        QTest::addColumn<QByteArray>("key");   // below HKEY_CURRENT_USER
        QTest::addColumn<QByteArray>("name");  // as quoted in the file
        QTest::addColumn<QByteArray>("value"); // as quoted in the file
        QTest::newRow("stray byte") << QByteArray("K") << QByteArray("Bad") << QByteArray("a\xff" "b");
        QTest::newRow("latin-1") << QByteArray("K") << QByteArray("S") << QByteArray("caf\xe9 cr\xe8me");
        QTest::newRow("cut sequence at the end") << QByteArray("K") << QByteArray("S") << QByteArray("\xd0\xb6\xd0");
        QTest::newRow("cut sequence before text") << QByteArray("K") << QByteArray("S") << QByteArray("\xe2\x82x");
        QTest::newRow("overlong slash") << QByteArray("K") << QByteArray("S") << QByteArray("\xc0\xaf");
        QTest::newRow("encoded surrogates") << QByteArray("K") << QByteArray("S") << QByteArray("\xed\xa0\x80\xed\xb2\x80");
        QTest::newRow("past the last code point") << QByteArray("K") << QByteArray("S") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("mixed with cyrillic") << QByteArray("K") << QByteArray("S") << QByteArray("\xd0\xb6\xff\xd0\xb6");
        QTest::newRow("in a value name") << QByteArray("K") << QByteArray("N\xfe\xed\xb2\x80") << QByteArray("x");
        QTest::newRow("in a key name") << QByteArray("K\\\x80\xed\xb2\x80") << QByteArray("S") << QByteArray("x");
    }
    void undecodableBytesAreKept() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        const QByteArray section = "[HKEY_CURRENT_USER\\" + key + "]\n";
        const QByteArray line = '"' + name + "\"=\"" + value + "\"\n";
        // Only the file is built from raw bytes; nothing here decodes them first.
        const CRegFileParse parse = ParseRegFile("REGEDIT4\n\n" + section + line, false);
        QVERIFY(parse.ok);
        // The value must be the exact bytes plus a terminating zero, with no replacement
        // characters.
        QCOMPARE(parse.ops.back().value, CRegValue({REG_SZ, value + '\0'}));
        CRegTree tree = Load("REGEDIT4\n\n" + section + line);
        // Another key changes; the file is written again and read back.
        tree.FindOrCreate("Other")->SetValue("n", CRegValue::Number(1));
        const QByteArray text = SerializeRegFile(tree.Root(), HKEY_CURRENT_USER, QString());
        QVERIFY2(text.contains(section + line), text.constData());
        // Loading and writing that text again gives identical text, so the written form is stable.
        QCOMPARE(SerializeRegFile(Load(text).Root(), HKEY_CURRENT_USER, QString()), text);
    }

    // Keys nest as deep and paths grow as long as the limits and no further,
    // in a file as through the API.
    void keyPathLimits_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one level") << NestedPath(1) << true;
        QTest::newRow("depth at the limit") << NestedPath(kMaxKeyDepth) << true;
        QTest::newRow("depth one past the limit") << NestedPath(kMaxKeyDepth + 1) << false;
        QTest::newRow("depth far past the limit") << NestedPath(100000) << false;
        // Segments of 64 characters with their separators, then one to make up the length.
        const QString base = NestedPath(kMaxKeyPathLength / 64 - 1, 63) + "\\";
        const int rest = kMaxKeyPathLength - int(base.size());
        QTest::newRow("length at the limit") << base + QString(rest, 'x') << true;
        QTest::newRow("length one past the limit") << base + QString(rest + 1, 'x') << false;
    }
    void keyPathLimits() {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        // The file parser and IsStorableKeyPath must agree on the same limits.
        const CRegFileParse parse = ParseRegFile(KeyFile(path), false);
        QCOMPARE(parse.ok, accepted);
        QCOMPARE(IsStorableKeyPath(path), accepted);
        if (!accepted)
            return;
        // What was read is written back whole.
        const QByteArray text = SerializeRegFile(Load(KeyFile(path)).Root(), HKEY_CURRENT_USER, QString());
        const CRegTree back = Load(text);
        const CRegKeyNode* leaf = back.Find(path);
        QVERIFY(leaf);
        QVERIFY(leaf->FindValue("v"));
    }

    // A tree deeper than any stack could recurse through is copied and goes
    // away: nothing walks it recursively.
    void deepTreeNeedsNoDeepStack() {
        // 200,000 levels is far deeper than recursion could manage.
        const int depth = 200000;
        auto tree = std::make_unique<CRegTree>();
        tree->FindOrCreate(NestedPath(depth))->SetValue("leaf", CRegValue::Number(7));
        // Copying and then destroying the original each walk the whole tree, so both must work
        // without recursion.
        const CRegTree copy(*tree);
        tree.reset();
        const CRegKeyNode* leaf = copy.Find(NestedPath(depth));
        QVERIFY(leaf);
        QCOMPARE(leaf->FindValue("leaf")->data, CRegValue::Number(7).data);
        // One level deeper than the leaf finds nothing.
        QVERIFY(!copy.Find(NestedPath(depth + 1)));
    }

    // UTF-16 with characters outside the basic plane reads as the same text.
    void readsUtf16() {
        // U+1F600 lies outside the basic plane and takes a surrogate pair in UTF-16.
        const QString text = QString("Шрифт ") + QString::fromUcs4(U"\U0001F600");
        const CRegFileParse parse =
            ParseRegFile(Utf16("REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"" + text + "\"\r\n"), false);
        QVERIFY(parse.ok);
        QCOMPARE(parse.ops.back().value, CRegValue::String(text));
    }

    void emptyFileIsAnEmptyHive() {
        // An empty file, or one with only blank lines, needs no REGEDIT4 header, unlike the "no
        // header" row that holds a key line.
        QVERIFY(ParseRegFile(QByteArray(), false).ok);
        QVERIFY(ParseRegFile("\n\n", false).ok);
    }

    void importDeletions() {
        const CRegFileParse parse =
            ParseRegFile("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A\\B]\n[HKCU\\A]\n\"x\"=-\n", true);
        QVERIFY(parse.ok);
        // Three operations: the key deletion, the HKCU section and the value deletion.
        QCOMPARE(parse.ops.size(), size_t(3));
        QCOMPARE(parse.ops[0].kind, CRegFileOp::DeleteKey);
        QCOMPARE(parse.ops[0].root, HKEY_LOCAL_MACHINE);
        // The root is reported separately and the path is relative to it.
        QCOMPARE(parse.ops[0].path, QStringLiteral("A\\B"));
        QCOMPARE(parse.ops[2].kind, CRegFileOp::DeleteValue);
        QCOMPARE(parse.ops[2].root, HKEY_CURRENT_USER);
    }

    void exportsASubtree() {
        CRegTree tree;
        tree.FindOrCreate("A\\B\\C")->SetValue("v", CRegValue::Number(1));
        tree.FindOrCreate("A\\Other")->SetValue("w", CRegValue::Number(2));
        const CRegKeyNode* b = tree.Find("A\\B");
        // The third argument is the node's own path, written in front of each section header.
        const QByteArray text = SerializeRegFile(*b, HKEY_CURRENT_USER, "A\\B");
        // The header, then B's own section, empty but still written, then C's; the sibling key
        // Other is left out.
        QVERIFY(text.startsWith("REGEDIT4\n\n[HKEY_CURRENT_USER\\A\\B]\n\n[HKEY_CURRENT_USER\\A\\B\\C]\n\"v\"=dword:00000001\n"));
        QVERIFY(!text.contains("Other"));
    }
};

QTEST_GUILESS_MAIN(TestRegFile)
#include "test_regfile.moc"
