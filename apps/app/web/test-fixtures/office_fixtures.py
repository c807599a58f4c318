#!/usr/bin/env python3
"""Word and Excel fixtures from writers that are not the engine: python-docx, openpyxl, LibreOffice headless,
and a few documents written by hand as XML where those writers cannot produce the structure (content controls,
inline strings, gaps in rows). Usage: office_fixtures.py OUTDIR NAME..."""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import docx
import openpyxl
from openpyxl.styles import Font
from openpyxl.workbook.defined_name import DefinedName

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'

DOCX_PARTS = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>',
}


def handmade_docx(path, body):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in DOCX_PARTS.items():
            z.writestr(name, text)
        z.writestr("word/document.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   f'<w:document {W}><w:body>{body}<w:sectPr/></w:body></w:document>')


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def para(*texts):
    return "<w:p>" + "".join(run(t) for t in texts) + "</w:p>"


def sdt(props, content):
    return f"<w:sdt><w:sdtPr>{props}</w:sdtPr><w:sdtContent>{content}</w:sdtContent></w:sdt>"


def content_controls(path):
    # Indented like a hand-edited file; the placeholder of the first control is split over two runs.
    body = "\n  ".join([
        sdt('<w:alias w:val="Name of applicant"/><w:tag w:val="full_name"/><w:showingPlcHdr/>',
            '<w:p><w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr><w:t>Click to </w:t></w:r>'
            '<w:r><w:t>enter a name</w:t></w:r></w:p>'),
        para("Born: ") [:-6] + sdt('<w:alias w:val="Date of birth"/>', run("DD/MM/YYYY")) + "</w:p>",
        sdt('<w:tag w:val="passport"/>', para("P-&#x2014;-000")),
        sdt('<w:tag w:val="signature"/>', para("sign here")),
        para("Nationality:"),
        para("Reference 007 &amp; co"),
    ])
    handmade_docx(path, "\n  " + body + "\n")


def placeholders(path):
    # Blanks drawn as text controls still showing their placeholder, beside labels; a label on a line of
    # underscores without a colon; a check box control is no blank.
    hint = '<w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr><w:t>Click or tap here to enter text.</w:t></w:r>'
    box = ('<w:sdt><w:sdtPr><w:showingPlcHdr/><w14:checkbox xmlns:w14="http://schemas.microsoft.com/office/word/2010/'
           'wordml"/></w:sdtPr><w:sdtContent><w:r><w:t>\u2610</w:t></w:r></w:sdtContent></w:sdt>')
    body = "".join([
        "<w:p>" + run("Full name: ") + sdt("<w:showingPlcHdr/>", hint) + "</w:p>",
        "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr><w:tc>" + para("E-mail") + "</w:tc><w:tc><w:p>"
        + sdt("<w:showingPlcHdr/>", hint) + "</w:p></w:tc></w:tr></w:tbl>",
        para("Nationality ________"),
        "<w:p>" + run("Married: ") + box + "</w:p>",
    ])
    handmade_docx(path, body)


def aliases(path):
    # Controls named the way people name them, which only the matcher knows.
    handmade_docx(path, "".join([
        para("E-mail: ") + sdt('<w:alias w:val="E-mail"/>', para("x")),
        sdt('<w:tag w:val="MobileNumber"/>', para("y")),
        sdt('<w:alias w:val="Spouse\u2019s e-mail"/>', para("z")),
    ]))


def names_matcher(path):
    wb = openpyxl.Workbook()
    form = wb.active
    form.title = "Form"
    form["A2"], form["A3"] = "E-mail", "Mobile"
    lists = wb.create_sheet("Lists")
    lists.sheet_state = "hidden"
    wb.defined_names.append(DefinedName("Email", attr_text="Form!$B$2"))
    wb.defined_names.append(DefinedName("Mobile_Number", attr_text="Form!$B$3"))
    wb.defined_names.append(DefinedName("Full_Name", attr_text="Lists!$A$1"))
    # A cell in a hidden column and one in a hidden row of a visible sheet.
    form.column_dimensions["D"].hidden = True
    form.row_dimensions[6].hidden = True
    wb.defined_names.append(DefinedName("Nationality", attr_text="Form!$D$2"))
    wb.defined_names.append(DefinedName("Passport_No", attr_text="Form!$B$6"))
    wb.save(path)


def controls_unmatched(path):
    handmade_docx(path, sdt('<w:tag w:val="signature"/>', para("sign here")) + para("Full name: ", "____"))


def labels(path):
    d = docx.Document()
    t = d.add_table(rows=0, cols=2)
    for label, value in [("Full name", "__________"), ("Date of birth:", ""), ("Nationality", "Already here"),
                         ("Name:", "____"), ("Phone", " _ _ "), ("Full name", "____")]:
        row = t.add_row().cells
        row[0].text = label
        if value:
            row[1].text = value
    for text in ["Passport No.: ________", "Full name: ____", "Nationality:",
                 "Residential address of the applicant as on passport:", "Address：  ", "Account number: 007"]:
        d.add_paragraph(text)
    d.save(path)


class _Unseekable(io.RawIOBase):
    """A file zipfile cannot seek in, so it writes each part's sizes in a data descriptor after its data."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def streamed(path):
    # The labels document as a stream writer zips it: every part followed by a data descriptor, the package's
    # own parts stored rather than deflated.
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "labels.docx")
        labels(src)
        with zipfile.ZipFile(src) as z:
            parts = [(i.filename, z.read(i)) for i in z.infolist()]
    with open(path, "wb") as f, zipfile.ZipFile(_Unseekable(f), "w") as out:
        for name, data in parts:
            stored = name.startswith("docProps/") or name.startswith("_rels/") or name == "[Content_Types].xml"
            out.writestr(name, data, zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED)


def nested(path):
    d = docx.Document()
    outer = d.add_table(rows=1, cols=2)
    outer.rows[0].cells[0].text = "Contact details"
    inner = outer.rows[0].cells[1].add_table(rows=1, cols=2)
    inner.rows[0].cells[0].text = "Mobile"
    inner.rows[0].cells[1].text = "___"
    d.save(path)


def docx_shapes(path):
    # Tables as real forms draw them: a blank spanning grid columns, a vertically merged cell, captions over one
    # blank row and over a list of rows; "Label:" lines in the form's own typeface; a drawing whose data holds
    # line breaks in an attribute.
    from docx.shared import Pt
    from docx.oxml.ns import qn
    d = docx.Document()
    t = d.add_table(rows=4, cols=3)
    t.style = "Table Grid"
    t.cell(0, 0).text = "First name"
    t.cell(0, 1).merge(t.cell(0, 2))
    t.cell(1, 0).text = "E-mail"
    t.cell(2, 0).text = "Address"
    t.cell(2, 1).merge(t.cell(3, 1))  # the cell under it continues it
    t.cell(2, 2).text = "City"
    t.cell(3, 0).text = "Religion"
    t.cell(3, 2).text = "Nationality"
    d.add_paragraph()
    above = d.add_table(rows=2, cols=2)
    above.style = "Table Grid"
    above.cell(0, 0).text = "Surname"
    above.cell(0, 1).text = "Date of birth"
    d.add_paragraph()
    listed = d.add_table(rows=4, cols=2)
    listed.style = "Table Grid"
    listed.cell(0, 0).text = "Referee"
    listed.cell(0, 1).text = "Telephone"
    p = d.add_paragraph()
    run = p.add_run("Passport No.:")
    run.font.name = "Courier New"
    run.font.size = Pt(14)
    run.bold = True
    d.add_paragraph("Mobile:")
    # A legacy drawing keeps its own copy as base64 lines in an attribute.
    from lxml import etree
    vml, office = "urn:schemas-microsoft-com:vml", "urn:schemas-microsoft-com:office:office"
    pict = etree.SubElement(d.add_paragraph().add_run()._r, qn("w:pict"))
    shape = etree.SubElement(pict, "{%s}shape" % vml, nsmap={"v": vml, "o": office})
    shape.set("{%s}gfxdata" % office, "UEsDBBQABgAIAAAAIQ\nBa6zHkFAEAAOkDAAAT\nAAAAW0NvbnRlbnRf")
    d.save(path)


def docx_inline(path):
    # Several blanks on one line: in one run, over several runs, and as tabs.
    d = docx.Document()
    d.add_paragraph("Full name: ________  Date of birth: ________")
    p = d.add_paragraph()
    p.add_run("Nationality: ")
    p.add_run("______").underline = True
    p.add_run("  Passport No.: ______")
    p = d.add_paragraph()
    p.add_run("Mobile:").add_tab()
    p.add_run("E-mail:").add_tab()
    d.add_paragraph("Time 10:30 ____ no label")
    d.save(path)


def docx_others(path):
    # Places that ask about other people: a row opened by a child's name, a caption table under a request for
    # emergency contacts; and the person's own name beside them.
    d = docx.Document()
    t = d.add_table(rows=2, cols=4)
    t.style = "Table Grid"
    t.cell(0, 0).text = "Child\u2019s name"
    t.cell(0, 2).text = "Date of birth"
    t.cell(1, 0).text = "Your name"
    t.cell(1, 2).text = "Telephone"
    d.add_paragraph("Please give the name of a person we can call in an emergency:")
    e = d.add_table(rows=2, cols=2)
    e.style = "Table Grid"
    e.cell(0, 0).text = "Name"
    e.cell(0, 1).text = "Mobile"
    d.add_paragraph()
    # A one-cell row with room to write in is a field, not a heading; one without is the heading of what follows.
    f = d.add_table(rows=4, cols=2)
    f.style = "Table Grid"
    room = f.cell(0, 0).merge(f.cell(0, 1))
    room.text = "Child\u2019s home address:"
    room.add_paragraph()
    room.add_paragraph()
    f.cell(1, 0).text = "E-mail"
    f.cell(2, 0).merge(f.cell(2, 1)).text = "Emergency contact"
    f.cell(3, 0).text = "Mobile"
    d.save(path)


def soffice(src, fmt, outdir):
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", fmt,
                        "--outdir", outdir, src], check=True, capture_output=True, timeout=240)


def lo_written(path, src_name, text, fmt):
    """Writes `text` as `src_name` and has LibreOffice convert it into the file at `path`."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, src_name)
        with open(src, "w", newline="", encoding="utf-8") as f:
            f.write(text)
        soffice(src, fmt, tmp)
        shutil.move(os.path.join(tmp, os.path.splitext(src_name)[0] + os.path.splitext(path)[1]), path)


def lo_labels_docx(path):
    html = ("<html><body><table border='1'><tr><td>Full name</td><td>__________</td></tr>"
            "<tr><td>Date of birth</td><td></td></tr></table>"
            "<p>Passport No.: ________</p><p>Telephone: 007</p></body></html>")
    lo_written(path, "lo-labels.html", html, "docx:MS Word 2007 XML")


def names(path, missing_parts=False):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet 1"
    ws["A3"] = "Full name"
    ws["B3"] = '=UPPER("x")'
    ws["B3"].font = Font(bold=True, color="FF0000")
    ws["A10"] = "Date of birth"
    data = wb.create_sheet("Data")
    data["C2"] = "old"
    wb.defined_names.append(DefinedName("Full_Name", attr_text="'Sheet 1'!$B$3"))
    if missing_parts:
        wb.create_sheet("Gone")
        wb.create_sheet("Empty")
        wb.defined_names.append(DefinedName("Nationality", attr_text="Gone!$A$1"))
        wb.defined_names.append(DefinedName("Phone", attr_text="Empty!$A$1"))
    else:
        wb.defined_names.append(DefinedName("Date_of_Birth", attr_text="'Sheet 1'!$B$4:$B$5"))
        wb.defined_names.append(DefinedName("Nationality", attr_text="Data!$C$2"))
        wb.defined_names.append(DefinedName("Phone", attr_text="'Sheet 1'!B7"))
        wb.defined_names.append(DefinedName("Address", attr_text="Nowhere!$A$1"))
    buf = io.BytesIO()
    wb.save(buf)
    if not missing_parts:
        open(path, "wb").write(buf.getvalue())
        return
    # Sheet 3 ("Gone") loses its part; sheet 4 ("Empty") keeps a part without sheet data.
    with zipfile.ZipFile(buf) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            if item.filename == "xl/worksheets/sheet3.xml":
                continue
            data = src.read(item.filename)
            if item.filename == "xl/worksheets/sheet4.xml":
                data = (b'<?xml version="1.0" encoding="UTF-8"?>\n<worksheet '
                        b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1"/>'
                        b'</worksheet>')
            dst.writestr(item, data)


def xlsx_labels(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Form"
    ws["A1"], ws["B1"] = "Full name", "x"
    ws["D1"], ws["E1"], ws["D2"] = "Nationality", "y", "z"
    ws["A5"] = "Date of birth"
    ws["A8"] = "Name:"
    ws["A10"], ws["B10"] = "007", 7
    other = wb.create_sheet("Other")
    other["A1"] = "Full name"
    other["A3"] = "Passport"
    wb.save(path)


def xlsx_shapes(path):
    # One sheet per shape a real form has: labels in merged cells, a spacer column, section headings, hidden
    # columns, rows and sheets, captions above their blank, and a print area that ends where the form does.
    wb = openpyxl.Workbook()
    merged = wb.active
    merged.title = "Merged"
    merged["A1"] = "First name"
    merged.merge_cells("A1:B1")
    merged["A3"] = "Date of birth"
    merged.merge_cells("A3:B3")
    merged["C3"] = None
    merged.merge_cells("D3:F3")  # C3 is a plain gap before the drawn box
    merged.column_dimensions["C"].width = 4

    spacer = wb.create_sheet("Spacer")
    spacer.column_dimensions["B"].width = 1
    spacer.column_dimensions["C"].width = 3
    spacer["A1"] = "Mobile"
    spacer["A3"] = "E-mail"
    spacer["D3"] = "x"

    heading = wb.create_sheet("Heading")
    heading["A1"] = "Contact details:"
    heading.merge_cells("A1:B1")
    heading["B2"] = "Address"
    heading["B3"] = "Passport No."
    heading["A5"] = "Phone numbers"
    heading["B6"] = "Nationality"

    hidden = wb.create_sheet("Hidden")
    hidden["A1"] = "Surname"
    hidden.column_dimensions["B"].hidden = True
    hidden["A3"] = "Passport"
    hidden.row_dimensions[3].hidden = True
    hidden["A4"] = "Gender"
    hidden["E1"] = "Lists"
    hidden.column_dimensions["E"].hidden = True
    hidden["E2"] = "First name"

    lists = wb.create_sheet("Lists")
    lists.sheet_state = "hidden"
    lists["A1"] = "Last name"
    lists["A2"] = "City"

    family = wb.create_sheet("Family")
    family["A1"], family["B1"] = "1.", "Spouse's name"
    family["B2"] = "Occupation"
    family["A4"], family["B4"] = "2.", "Occupation"
    family["A6"], family["B6"] = "3.", "References (persons not related to you)"
    family["A7"] = "Name"

    controls = wb.create_sheet("Controls")
    controls["A1"] = "Marital status"
    controls["A3"] = "Place of birth"

    above = wb.create_sheet("Above")
    above["A1"] = "City"
    above["B1"] = "State"
    above["C1"] = "ZIP code"
    above.merge_cells("D1:E1")
    above["D1"] = "Country"
    above.print_area = "A1:E4"
    # A check box over B1:C1 of "Controls".
    save_with_check_boxes(wb, path, "Controls", [(1, 2, 0)])


def save_with_check_boxes(wb, path, sheet_name, boxes):
    """openpyxl writes no form controls: each check box (first column, last column, row; counted from 0) is
    anchored as a spreadsheet program anchors it, in the sheet part itself."""
    buf = io.BytesIO()
    wb.save(buf)
    xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
    controls = "".join(
        f'<control shapeId="{1025 + i}" name="Check Box {i + 1}"><controlPr><anchor xmlns:xdr="{xdr}"><from>'
        f'<xdr:col>{c1}</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>{row}</xdr:row><xdr:rowOff>0</xdr:rowOff></from><to>'
        f'<xdr:col>{c2}</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>{row}</xdr:row><xdr:rowOff>0</xdr:rowOff></to>'
        '</anchor></controlPr></control>'
        for i, (c1, c2, row) in enumerate(boxes))
    sheet = f"xl/worksheets/sheet{wb.sheetnames.index(sheet_name) + 1}.xml"
    with zipfile.ZipFile(buf) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == sheet:
                data = data.replace(b"</worksheet>", f"<controls>{controls}</controls>".encode() + b"</worksheet>")
            dst.writestr(item, data)


def xlsx_ticks(path):
    # Tick boxes over a drawn box, a narrow plain cell between them and their label; beside another label a wide
    # plain cell before a tick box of its own.
    wb = openpyxl.Workbook()
    form = wb.active
    form.title = "Ticks"
    form["A1"] = "Sex at birth"
    form.column_dimensions["B"].width = 6
    form.merge_cells("C1:E1")
    form["G1"] = "Nationality"
    form.column_dimensions["H"].width = 30
    save_with_check_boxes(wb, path, "Ticks", [(2, 4, 0), (8, 8, 0)])


SHEET_NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL_NS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def inline(ref, text):
    return f'<c r="{ref}" t="inlineStr"><is><t>{text}</t></is></c>'


def handmade_xlsx(path):
    # Rows with gaps and cells out of reach of the writers above: inline strings, a rich shared string with a
    # phonetic hint, a shared-string index far out of range, columns beyond Z.
    sheet = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet {SHEET_NS}><sheetData>'
             f'<row r="2">{inline("A2", "Phone")}<c r="C2" t="inlineStr"><is><t>x</t></is></c></row>'
             f'<row r="5">{inline("C5", "Full name")}<c r="D5"><v>5</v></c></row>'
             '<row r="7"><c r="A7" t="s"><v>0</v></c></row>'
             f'<row r="9"><c r="A9" t="s"><v>99999999999999999999</v></c>{inline("B9", "Passport")}</row>'
             f'<row r="10">{inline("AA10", "Address")}</row>'
             f'<row r="11">{inline("Z11", "Date of birth")}</row>'
             '</sheetData></worksheet>')
    shared = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst {SHEET_NS} count="1" uniqueCount="1">'
              '<si><r><t>Nation</t></r><r><rPr><b/></rPr><t>ality</t></r><rPh sb="0" eb="1"><t>X</t></rPh></si>'
              '</sst>')
    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types '
        'xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships '
        'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook {SHEET_NS} {REL_NS}>'
        '<sheets><sheet name="Hand" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships '
        'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="/xl/worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
        'Target="sharedStrings.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": sheet,
        "xl/sharedStrings.xml": shared,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


def lo_labels_xlsx(path):
    rows = io.StringIO(newline="")
    csv.writer(rows).writerows([["Full name", ""], ["Date of birth", ""], ["Phone", "", "x"]])
    lo_written(path, "lo-labels.csv", rows.getvalue(), "xlsx:Calc MS Excel 2007 XML")


CALC_CHAIN_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain"
CALC_CHAIN_CT = "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"


def lo_formulas_xlsx(path):
    # LibreOffice writes the workbook but no calculation chain, so the chain is added as a spreadsheet program
    # writes one: entries without "i" are on the sheet of the entry before them.
    wb = openpyxl.Workbook()
    form = wb.active
    form.title = "Form"
    form["A1"], form["B1"], form["B2"] = "Full name", '=UPPER("x")', "=1+1"
    data = wb.create_sheet("Data")
    data["A1"], data["B1"], data["C1"] = 3, "=A1*2", "=B1+1"
    wb.defined_names.append(DefinedName("Full_Name", attr_text="Form!$B$1"))
    wb.defined_names.append(DefinedName("Phone", attr_text="Data!$B$1"))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.xlsx")
        wb.save(src)
        out = os.path.join(tmp, "out")
        soffice(src, "xlsx:Calc MS Excel 2007 XML", out)
        chain = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<calcChain {SHEET_NS}>'
                 '<c r="B1" i="1"/><c r="B2"/><c r="C1" i="2"/><c r="B1"/></calcChain>')
        with zipfile.ZipFile(os.path.join(out, "src.xlsx")) as lo, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
            for item in lo.infolist():
                data = lo.read(item.filename)
                if item.filename == "xl/_rels/workbook.xml.rels":
                    data = data.replace(b"</Relationships>", f'<Relationship Id="rIdChain" Type="{CALC_CHAIN_TYPE}" '
                                        'Target="calcChain.xml"/></Relationships>'.encode())
                elif item.filename == "[Content_Types].xml":
                    data = data.replace(b"</Types>", f'<Override PartName="/xl/calcChain.xml" '
                                        f'ContentType="{CALC_CHAIN_CT}"/></Types>'.encode())
                dst.writestr(item, data)
            dst.writestr("xl/calcChain.xml", chain)


def lo_array_xlsx(path):
    # Written by LibreOffice from its own flat format: formulas filled down column B, an array formula over C1:C3
    # and another over D1:D2, and names on a cell inside the first and on the second's first cell.
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"')
    array = 'table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned'
    cells = {
        1: f'<table:table-cell table:formula="of:=[.A1:.A3]*2" {array}="3"/>'
           f'<table:table-cell table:formula="of:=[.A1:.A2]+100" {array}="2"/>',
    }
    rows = "".join(
        f'<table:table-row><table:table-cell office:value-type="float" office:value="{r}"/>'
        f'<table:table-cell table:formula="of:=[.A{r}]*10+[.$A$1]"/>{cells.get(r, "")}</table:table-row>'
        for r in range(1, 5))
    fods = (f'<?xml version="1.0" encoding="UTF-8"?><office:document {ns} office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>'
            f'<table:table table:name="Form">{rows}</table:table><table:named-expressions>'
            '<table:named-range table:name="Full_Name" table:base-cell-address="$Form.$A$1" '
            'table:cell-range-address="$Form.$C$2"/>'
            '<table:named-range table:name="Phone" table:base-cell-address="$Form.$A$1" '
            'table:cell-range-address="$Form.$D$1"/>'
            '</table:named-expressions></office:spreadsheet></office:body></office:document>')
    lo_written(path, "lo-array.fods", fods, "xlsx:Calc MS Excel 2007 XML")


def bench_docx(path):
    # About 5 MiB: 200 label rows, and a photo-like image that does not compress.
    import random
    from docx.shared import Inches
    from PIL import Image
    d = docx.Document()
    d.add_paragraph("Application form")
    labels = ["Full name", "Date of birth", "Nationality", "Passport No.", "Phone", "Address"]
    t = d.add_table(rows=200, cols=2)
    for i, row in enumerate(t.rows):
        row.cells[0].text = labels[i] if i < len(labels) else f"Previous employer reference {i}"
        row.cells[1].text = "____________"
    side = 1330
    rnd = random.Random(7)
    img = Image.frombytes("RGB", (side, side), rnd.randbytes(side * side * 3))
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "photo.png")
        img.save(png)
        d.add_picture(png, width=Inches(2))
    d.save(path)


def bench_xlsx(path):
    # About 1 MiB: nine sheets, the first a form of six labels above a long list, the others lists of numbers
    # and short texts.
    import random
    rnd = random.Random(9)
    wb = openpyxl.Workbook()
    for n in range(9):
        ws = wb.active if n == 0 else wb.create_sheet(f"List {n}")
        start = 1
        if n == 0:
            ws.title = "Form"
            for i, label in enumerate(["Full name", "Date of birth", "Nationality", "Passport No.", "Phone", "Address"]):
                ws.cell(i + 1, 1, label)
            start = 10
        for r in range(start, start + 1400):
            for c in range(1, 9):
                ws.cell(r, c, f"item {rnd.randint(1, 99999)}" if c % 3 == 0 else rnd.randint(1, 10 ** 6))
    wb.save(path)


WRITERS = {
    "content-controls.docx": content_controls,
    "controls-unmatched.docx": controls_unmatched,
    "placeholders.docx": placeholders,
    "aliases.docx": aliases,
    "names-matcher.xlsx": names_matcher,
    "labels.docx": labels,
    "streamed.docx": streamed,
    "nested.docx": nested,
    "shapes.docx": docx_shapes,
    "others.docx": docx_others,
    "inline.docx": docx_inline,
    "lo-labels.docx": lo_labels_docx,
    "names.xlsx": names,
    "names-missing.xlsx": lambda path: names(path, missing_parts=True),
    "labels.xlsx": xlsx_labels,
    "handmade.xlsx": handmade_xlsx,
    "shapes.xlsx": xlsx_shapes,
    "ticks.xlsx": xlsx_ticks,
    "lo-labels.xlsx": lo_labels_xlsx,
    "lo-formulas.xlsx": lo_formulas_xlsx,
    "lo-array.xlsx": lo_array_xlsx,
    "bench-5mib.docx": bench_docx,
    "bench-9sheets.xlsx": bench_xlsx,
}

if __name__ == "__main__":
    out = sys.argv[1]
    for name in sys.argv[2:] or WRITERS:
        WRITERS[name](os.path.join(out, name))
