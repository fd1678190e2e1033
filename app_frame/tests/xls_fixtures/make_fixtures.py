#!/usr/bin/env python3
"""Writes the workbooks of this folder the way a shop would: each sheet as a
flat OpenDocument file, converted to .xls by LibreOffice.

    python3 make_fixtures.py      (needs soffice on PATH)
"""
import os
import subprocess
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))


def text(t):
    return ('text', t)


def formula(f, kind='float'):
    return ('formula', f, kind)


def date(d):
    return ('date', d)


def cell_xml(c):
    if c is None:
        return '<table:table-cell/>'
    if isinstance(c, (int, float)):
        return f'<table:table-cell office:value-type="float" office:value="{c}"/>'
    kind = c[0]
    if kind == 'text':
        body = f'<text:p>{escape(c[1])}</text:p>'
        return f'<table:table-cell office:value-type="string">{body}</table:table-cell>'
    if kind == 'date':
        style = 'table:style-name="dt"' if 'T' in c[1] else 'table:style-name="d"'
        return f'<table:table-cell {style} office:value-type="date" office:date-value="{c[1]}"/>'
    if kind == 'formula':
        return (f'<table:table-cell table:formula="of:{escape(c[1], {chr(34): "&quot;"})}" '
                f'office:value-type="{c[2]}"/>')
    raise ValueError(c)


def fods(sheets):
    body = []
    for name, rows in sheets:
        body.append(f'<table:table table:name="{escape(name)}">')
        for row in rows:
            body.append('<table:table-row>' + ''.join(cell_xml(c) for c in row) + '</table:table-row>')
        body.append('</table:table>')
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
 <number:date-style style:name="N2"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:date-style>
 <style:style style:name="d" style:family="table-cell" style:data-style-name="N1"/>
 <style:style style:name="dt" style:family="table-cell" style:data-style-name="N2"/>
</office:automatic-styles>
<office:body><office:spreadsheet>{"".join(body)}</office:spreadsheet></office:body></office:document>
'''


WORKBOOKS = {
    # Repair orders whose name and fee are formulas; one divides by zero.
    'formulas': [('工单', [
        [text('客户名称'), text('检查费'), text('购机日期')],
        [formula('CONCATENATE("张";"三")', 'string'), formula('1+2'), date('2026-03-05')],
        [text('李四'), formula('B2*10'), formula('DATE(2026;3;6)', 'date')],
        [text('王五'), formula('1/0'), None],
        [formula('1>0', 'boolean'), 4, None],
    ])],
    # A blank text column, as every export of a sheet with an empty text cell.
    'empty_texts': [('工单', [
        [text('客户名称'), text('固定电话'), text('检查费')],
        [text('甲'), text(''), 5],
        [text('乙'), text('0571-1'), 6],
        [text(''), text(''), 7],
    ]), ('Sheet2', [])],
    # Two texts as long as a cell holds.
    'long_texts': [('长', [
        [text('x' * 32767)],
        [text('y' * 32767)],
        [text('尾')],
    ])],
    # Dates, times, numbers and a boolean.
    'dates': [('日期', [
        [text('日期'), text('时刻'), text('数'), text('真假')],
        [date('2026-03-05'), date('2026-03-05T14:30:00'), 12.5, formula('TRUE()', 'boolean')],
        [date('1900-03-01'), date('1999-12-31T23:59:00'), -3, formula('1<0', 'boolean')],
    ])],
}


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for name, sheets in WORKBOOKS.items():
            source = os.path.join(tmp, name + '.fods')
            with open(source, 'w', encoding='utf-8') as f:
                f.write(fods(sheets))
            subprocess.run(['soffice', '--headless', f'-env:UserInstallation=file://{tmp}/profile',
                            '--convert-to', 'xls', '--outdir', HERE, source], check=True,
                           stdout=subprocess.DEVNULL)


if __name__ == '__main__':
    main()
