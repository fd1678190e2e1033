// Every file handed to the .xls reader is read or refused, never more: the
// workbooks of the fixture folder (written by LibreOffice) and of the program's
// own writer, cut short, with bytes flipped in the file and in the Workbook
// stream, and with record lengths that lie. Built on its own under
// AddressSanitizer as well (tools/xls_fuzz), so it needs nothing but the
// reader, the writer and libgsf.

#include "formats/xls_reader.h"
#include "formats/xls_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(KORVEL_XLS_FIXTURES "/") + QString::fromUtf8(name);
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The Workbook stream inside an OLE2 file's bytes.
QByteArray workbook_stream(const QByteArray& file)
{
    gsf_init();
    GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()), file.size(), false);
    GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!ole)
        return {};
    QByteArray out;
    if (GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook")) {
        out.resize(qsizetype(gsf_input_size(stream)));
        gsf_input_read(stream, std::size_t(out.size()), reinterpret_cast<guint8*>(out.data()));
        g_object_unref(stream);
    }
    g_object_unref(ole);
    return out;
}

// Offsets of the records of a stream.
std::vector<qsizetype> record_offsets(const QByteArray& stream)
{
    std::vector<qsizetype> out;
    for (qsizetype at = 0; at + 4 <= stream.size(); at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2))
        out.push_back(at);
    return out;
}

class XlsFuzz : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Opens and reads every sheet; counts what was read and what refused.
    void read(const QString& path)
    {
        XlsReader reader;
        if (!reader.open(path)) {
            ++refused_;
            EXPECT_TRUE(reader.sheet_names().isEmpty());
            return;
        }
        ++opened_;
        XlsRows rows;
        for (int i = 0; i < reader.sheet_names().size(); ++i)
            if (!reader.read_sheet(i, rows))
                EXPECT_TRUE(rows.empty());
        EXPECT_FALSE(reader.read_sheet(reader.sheet_names().size(), rows));
    }
    void read_bytes(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("m.xls"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        read(path);
    }
    void read_stream(const QByteArray& stream)
    {
        const QString path = dir_.filePath(QStringLiteral("s.xls"));
        ASSERT_TRUE(write_workbook_stream(path, stream));
        read(path);
    }

    // The corpus: LibreOffice's workbooks and the writer's, long and empty texts.
    std::vector<QByteArray> corpus()
    {
        std::vector<QByteArray> files;
        for (const char* name : {"formulas.xls", "empty_texts.xls", "long_texts.xls", "dates.xls"}) {
            files.push_back(file_bytes(fixture(name)));
            EXPECT_FALSE(files.back().isEmpty()) << name;
        }
        XlsWorkbook book;
        XlsSheet& sheet = book.add_sheet(QStringLiteral("工单"));
        sheet.set_text(0, 0, QString(kXlsMaxTextLength, QChar(u'修')));
        sheet.set_text(1, 0, QString(kXlsMaxTextLength, QChar(u'a')));
        sheet.set_text(2, 0, QString());
        sheet.set_number(2, 1, 12.5, 2);
        book.add_sheet(QStringLiteral("空"));
        const QString path = dir_.filePath(QStringLiteral("own.xls"));
        EXPECT_TRUE(book.save(path));
        files.push_back(file_bytes(path));
        return files;
    }

    QTemporaryDir dir_;
    int opened_ = 0;
    int refused_ = 0;
};

TEST_F(XlsFuzz, every_file_of_the_corpus_and_its_mutations_is_read_or_refused)
{
    std::mt19937 random(20261212);
    for (const QByteArray& file : corpus()) {
        // The file as it is reads whole.
        const int opened = opened_;
        read_bytes(file);
        EXPECT_EQ(opened_, opened + 1);

        // Cut short anywhere.
        for (int i = 1; i <= 24; ++i)
            read_bytes(file.left(file.size() * i / 25));
        // Bytes flipped anywhere in the file.
        for (int i = 0; i < 60; ++i) {
            QByteArray m = file;
            for (int n = 1 + int(random() % 8); n > 0; --n)
                m[random() % m.size()] = char(random());
            read_bytes(m);
        }

        const QByteArray stream = workbook_stream(file);
        ASSERT_FALSE(stream.isEmpty());
        const std::vector<qsizetype> records = record_offsets(stream);
        // The stream cut short, at record boundaries and inside records.
        for (std::size_t i = 1; i < records.size(); i += 1 + records.size() / 20) {
            read_stream(stream.left(records[i]));
            read_stream(stream.left(records[i] + 3));
        }
        for (int i = 0; i < 80; ++i) {
            QByteArray m = stream;
            const qsizetype at = records[random() % records.size()];
            switch (random() % 4) {
            case 0:  // a record's length lies
                qToLittleEndian<quint16>(quint16(random()), m.data() + at + 2);
                break;
            case 1:  // a record turns into another type
                qToLittleEndian<quint16>(
                    quint16(std::vector<int>{0x00FC, 0x003C, 0x00FD, 0x0006, 0x0207, 0x00BD, 0x0085,
                                             0x0809, 0x000A, 0x0204, 0x0205, 0x041E}[random() % 12]),
                    m.data() + at);
                break;
            default:  // bytes of records' bodies flipped
                for (int n = 1 + int(random() % 6); n > 0; --n) {
                    const qsizetype r = records[random() % records.size()];
                    const int size = qFromLittleEndian<quint16>(m.constData() + r + 2);
                    if (size > 0 && r + 4 + size <= m.size())
                        m[r + 4 + qsizetype(random() % size)] = char(random());
                }
            }
            read_stream(m);
        }
    }
    // Most mutations are refused, and some still read: both ways were taken.
    EXPECT_GT(opened_, 40);
    EXPECT_GT(refused_, 40);
}

} // namespace
