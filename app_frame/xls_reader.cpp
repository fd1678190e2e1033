#include "app_frame/xls_reader.h"

#include <QFile>

#include <freexl.h>

QString XlsValue::to_text() const
{
    switch (type) {
    case Type::Text: return text;
    case Type::Number: return QString::number(number, 'g', 15);
    case Type::Empty: break;
    }
    return QString();
}

XlsReader::~XlsReader()
{
    close();
}

bool XlsReader::open(const QString& path)
{
    close();
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return false;
    }
    handle_ = handle;
    return true;
}

void XlsReader::close()
{
    if (handle_)
        freexl_close(handle_);
    handle_ = nullptr;
}

QStringList XlsReader::sheet_names() const
{
    QStringList names;
    unsigned int count = 0;
    if (!handle_ || freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return names;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            return {};
        names << QString::fromUtf8(name);
    }
    return names;
}

bool XlsReader::read_sheet(int index, XlsRows& rows) const
{
    rows.clear();
    unsigned int row_count = 0;
    unsigned short column_count = 0;
    if (!handle_ || index < 0 || index > 0xFFFF
        || freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(handle_, &row_count, &column_count) != FREEXL_OK)
        return false;
    rows.assign(row_count, std::vector<XlsValue>(column_count));
    for (unsigned int r = 0; r < row_count; ++r) {
        for (unsigned short c = 0; c < column_count; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle_, r, c, &cell) != FREEXL_OK) {
                rows.clear();
                return false;
            }
            XlsValue& value = rows[r][c];
            switch (cell.type) {
            case FREEXL_CELL_INT:
                value.type = XlsValue::Type::Number;
                value.number = cell.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                value.type = XlsValue::Type::Number;
                value.number = cell.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                value.type = XlsValue::Type::Text;
                value.text = QString::fromUtf8(cell.value.text_value);
                break;
            default: break;
            }
        }
    }
    return true;
}
