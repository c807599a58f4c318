#!/usr/bin/python3
"""PDF fixtures for the engine's tests, written by tools other than the engine's own PDF library.

    /usr/bin/python3 pdf_fixtures.py OUT_DIR NAME...

Each NAME becomes OUT_DIR/NAME.pdf. Writers: reportlab (forms, pages), qpdf (encryption), LibreOffice (an
exported form document).
"""
import os
import subprocess
import sys
import tempfile

from reportlab.lib.colors import black, white
from reportlab.lib.pagesizes import A4, letter
from reportlab.pdfgen import canvas


def acroform(path):
    """Every field kind, tooltips on some fields, a MaxLen box."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    c.setFont("Helvetica", 11)
    rows = [
        ("full_name", "Full name", "Full name"),
        ("dob", "Date of birth", None),
        ("nationality", "Nationality", "Nationality"),
        ("zip", "Postcode", "Postcode"),
    ]
    y = 720
    for name, label, tip in rows:
        c.drawString(50, y + 5, label)
        kw = dict(name=name, x=180, y=y, width=250, height=20, borderWidth=1)
        if tip:
            kw["tooltip"] = tip
        if name == "zip":
            kw["maxlen"] = 5
        f.textfield(**kw)
        y -= 40
    c.drawString(50, y + 5, "Gender")
    f.radio(name="gender", value="Male", selected=False, x=180, y=y, size=14, buttonStyle="circle")
    f.radio(name="gender", value="Female", selected=False, x=260, y=y, size=14, buttonStyle="circle")
    y -= 40
    c.drawString(50, y + 5, "Country")
    f.choice(name="Country", options=["Germany", "India", "Indonesia"], value="Germany", x=180, y=y,
             width=150, height=20)
    y -= 40
    c.drawString(50, y + 5, "Languages")
    f.listbox(name="languages", options=["English", "German", "Hindi"], value="English", x=180, y=y - 40,
              width=150, height=60)
    y -= 100
    c.drawString(50, y + 5, "Agree")
    f.checkbox(name="agree", x=180, y=y, size=14, checked=False)
    f.checkbox(name="Male", x=260, y=y, size=14, checked=False)
    f.checkbox(name="Female", x=340, y=y, size=14, checked=False)
    c.showPage()
    c.save()
    add_push_button(path)


def add_push_button(path):
    """reportlab makes no push buttons; pypdf adds one to the form."""
    from pypdf import PdfReader, PdfWriter
    from pypdf.generic import ArrayObject, DictionaryObject, FloatObject, NameObject, NumberObject, TextStringObject

    writer = PdfWriter()
    writer.clone_reader_document_root(PdfReader(path))
    page = writer.pages[0]
    button = DictionaryObject({
        NameObject("/Type"): NameObject("/Annot"),
        NameObject("/Subtype"): NameObject("/Widget"),
        NameObject("/FT"): NameObject("/Btn"),
        NameObject("/Ff"): NumberObject(1 << 16),
        NameObject("/T"): TextStringObject("print"),
        NameObject("/Rect"): ArrayObject([FloatObject(450), FloatObject(40), FloatObject(550), FloatObject(60)]),
        NameObject("/P"): page.indirect_reference,
    })
    ref = writer._add_object(button)
    page[NameObject("/Annots")].append(ref)
    writer._root_object["/AcroForm"]["/Fields"].append(ref)
    with open(path, "wb") as out:
        writer.write(out)


def live_view(path):
    """What the live view must read from the form's own objects: a field name holding ESC, a check box whose
    on-state is "Ja", a dropdown whose export values differ from what it displays, a photo box, a radio group
    whose states are "0" and "1" with its export values in an option list, a push button."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    c.setFont("Helvetica", 10)
    c.drawString(50, 726, "Holder")
    f.textfield(name="holder", x=180, y=720, width=250, height=20, borderWidth=1)
    c.drawString(50, 686, "Consent")
    f.checkbox(name="consent", x=180, y=680, size=14, checked=True)
    c.drawString(50, 646, "Country")
    f.choice(name="country_code", options=[("Germany", "DE"), ("India", "IN")], value="IN", x=180, y=640,
             width=150, height=20)
    c.drawString(50, 606, "Photo")
    f.textfield(name="photo", x=180, y=560, width=120, height=60, borderWidth=1)
    c.drawString(50, 526, "Sex")
    f.radio(name="sex", value="0", selected=False, x=180, y=520, size=14, buttonStyle="circle")
    f.radio(name="sex", value="1", selected=False, x=260, y=520, size=14, buttonStyle="circle")
    c.showPage()
    c.save()
    add_push_button(path)

    from pypdf import PdfReader, PdfWriter
    from pypdf.generic import ArrayObject, NameObject, TextStringObject

    writer = PdfWriter()
    writer.clone_reader_document_root(PdfReader(path))
    for ref in writer._root_object["/AcroForm"]["/Fields"]:
        field = ref.get_object()
        if field["/T"] == "holder":
            field[NameObject("/T")] = TextStringObject("holder\x1bname")
        elif field["/T"] == "consent":
            normal = field["/AP"]["/N"]
            normal[NameObject("/Ja")] = normal.pop("/Yes")
            if "/D" in field["/AP"]:
                down = field["/AP"]["/D"]
                down[NameObject("/Ja")] = down.pop("/Yes")
            field[NameObject("/V")] = NameObject("/Ja")
            field[NameObject("/AS")] = NameObject("/Ja")
        elif field["/T"] == "sex":
            # states named by their place, export values listed beside them
            field[NameObject("/Opt")] = ArrayObject([TextStringObject("Male"), TextStringObject("Female")])
    with open(path, "wb") as out:
        writer.write(out)


def live_view_protected(path):
    """The live-view form encrypted by qpdf with the owner password "owner-secret", filling allowed."""
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        live_view(plain)
        subprocess.run(["qpdf", "--encrypt", "", "owner-secret", "256", "--modify=form", "--", plain, path], check=True)


def opaque(path):
    """Tax-form-shaped opaque names ("topmostSubform[0].Page1[0].f1_1[0]"), labels printed beside the boxes."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    c.setFont("Helvetica", 10)
    labels = ["Full name", "Date of birth", "Nationality", "Phone number", "Passport number", "Office use only"]
    y = 700
    for i, label in enumerate(labels, start=1):
        c.drawString(50, y + 6, label)
        f.textfield(name=f"topmostSubform[0].Page1[0].f1_{i}[0]", x=200, y=y, width=300, height=18,
                    borderWidth=1)
        y -= 36
    c.showPage()
    c.save()


def many_fields(path, count=200, bulk=0):
    """A long form: `count` text fields with tooltips over as many pages as they need; `bulk` bytes of
    uncompressed printed matter on its first page make the document large."""
    c = canvas.Canvas(path, pagesize=letter, pageCompression=0)
    f = c.acroForm
    if bulk:
        import random
        rnd = random.Random(7)
        c.setFont("Helvetica", 2)
        c.setFillGray(0.97)
        written = 0
        while written < bulk:
            line = "".join(rnd.choice("abcdefghijklmnopqrstuvwxyz0123456789 ") for _ in range(120))
            c.drawString(rnd.uniform(0, 500), rnd.uniform(0, 780), line)
            written += len(line) + 30
    per_page = 25
    for i in range(count):
        if i and i % per_page == 0:
            c.showPage()
        y = 740 - (i % per_page) * 28
        c.setFont("Helvetica", 9)
        c.drawString(40, y + 5, f"Question {i + 1}")
        f.textfield(name=f"q{i + 1}", tooltip=f"Question {i + 1}", x=200, y=y, width=300, height=18,
                    borderWidth=1)
    c.showPage()
    c.save()


def long_form(path, pages=50):
    """Many pages with a few fields each (the preview benchmark renders page 1)."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    for p in range(pages):
        c.setFont("Helvetica-Bold", 14)
        c.drawString(50, 750, f"Application form, page {p + 1}")
        c.setFont("Helvetica", 10)
        for i in range(4):
            y = 680 - i * 60
            c.drawString(50, y + 5, f"Answer {p + 1}.{i + 1}")
            f.textfield(name=f"p{p + 1}_a{i + 1}", tooltip=f"Answer {p + 1}.{i + 1}", x=200, y=y, width=300,
                        height=20, value=f"Sample {p + 1}.{i + 1}", borderWidth=1)
        c.showPage()
    c.save()


def flat(path):
    c = canvas.Canvas(path, pagesize=A4)
    c.setFont("Helvetica", 12)
    c.drawString(50, 740, "Full name:")
    c.drawString(50, 690, "Date of birth:")
    c.line(180, 738, 500, 738)
    c.line(180, 688, 500, 688)
    c.showPage()
    c.save()


def blanks(path):
    """A flat page with one blank of each shape, and labels that must get none."""
    c = canvas.Canvas(path, pagesize=letter)
    c.setFont("Helvetica-Bold", 14)
    c.drawString(72, 740, "Membership application")
    c.setFont("Helvetica", 10)
    c.drawString(72, 722, "Enter your name as shown on your passport.")
    # a ruled line after the label
    c.drawString(72, 700, "Full name:")
    c.line(150, 698, 400, 698)
    # labels heading ruled boxes: two cells side by side over a wide one
    c.rect(72, 570, 468, 60)
    c.line(72, 600, 540, 600)
    c.line(300, 600, 300, 630)
    c.setFont("Helvetica", 7)
    c.drawString(76, 623, "First name")
    c.drawString(304, 623, "Last name")
    c.drawString(76, 593, "Address")
    c.setFont("Helvetica", 10)
    # comb boxes after the label
    c.drawString(72, 520, "Passport No.")
    for i in range(9):
        c.rect(170 + 16 * i, 514, 16, 18)
    # a line after the label that runs on under printed text
    c.drawString(72, 460, "Date of birth:")
    c.line(150, 458, 500, 458)
    c.drawString(330, 461, "(DD/MM/YYYY)")
    # a label near the right edge, its line in what is left of the row
    c.drawString(480, 400, "Phone:")
    c.line(525, 398, 600, 398)
    # another party, another datum: no field
    c.drawString(72, 400, "Father's name:")
    c.line(150, 398, 400, 398)
    c.drawString(72, 340, "Place of birth:")
    c.line(150, 338, 400, 338)
    c.showPage()
    c.save()


def korean(path):
    """A Korean flat form set in a CID font the file does not carry (read through pdf.js's character maps)."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.cidfonts import UnicodeCIDFont
    pdfmetrics.registerFont(UnicodeCIDFont("HYGothic-Medium"))
    c = canvas.Canvas(path, pagesize=A4)
    c.setFont("HYGothic-Medium", 16)
    c.drawString(72, 780, "여권 발급 신청서")
    c.setFont("HYGothic-Medium", 11)
    for label, y in (("성명:", 720), ("생년월일:", 680), ("국적:", 640), ("주소:", 600)):
        c.drawString(72, y, label)
        c.line(150, y - 2, 480, y - 2)
    c.showPage()
    c.save()


def accented_radio(path):
    """A name box, and a radio group whose options hold a letter outside ASCII, the first one chosen: reportlab
    writes those bytes in option names as #xx escapes with small hex letters ("tr#e8s")."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    c.setFont("Helvetica", 11)
    c.drawString(50, 705, "Full name")
    f.textfield(name="full_name", x=180, y=700, width=250, height=20, borderWidth=1)
    c.drawString(50, 645, "Reply")
    f.radio(name="reply", value="Oui, tr\u00e8s", selected=True, x=180, y=640, size=14, buttonStyle="circle")
    f.radio(name="reply", value="Pas du tout, h\u00e9las", selected=False, x=260, y=640, size=14,
            buttonStyle="circle")
    c.showPage()
    c.save()


def rotated(path):
    """Page displayed turned by 90 degrees, with one text field."""
    c = canvas.Canvas(path, pagesize=(400, 300))
    c.setFont("Helvetica", 12)
    c.drawString(20, 260, "Rotated page")
    c.acroForm.textfield(name="rot_name", tooltip="Full name", x=20, y=200, width=200, height=20, borderWidth=1)
    c.setPageRotation(90)
    c.showPage()
    c.save()


def cropped(path):
    """A crop box (100,100)-(400,500) inside a 612x792 media box; a frame marks the crop box."""
    c = canvas.Canvas(path, pagesize=letter)
    c.rect(100, 100, 300, 400)
    c.drawString(120, 480, "Inside the crop box")
    c.setCropBox((100, 100, 400, 500))
    c.showPage()
    c.save()


def three_pages(path):
    """Page 1 upright, page 2 displayed turned by 90 degrees, page 3 cropped to (100,100)-(400,500)."""
    c = canvas.Canvas(path, pagesize=letter)
    c.drawString(50, 740, "Page one")
    c.showPage()
    c.setPageSize((400, 300))
    c.drawString(20, 260, "Page two, turned")
    c.setPageRotation(90)
    c.showPage()
    c.setPageSize(letter)
    c.setPageRotation(0)
    c.rect(100, 100, 300, 400)
    c.drawString(120, 480, "Page three, cropped")
    c.setCropBox((100, 100, 400, 500))
    c.showPage()
    c.save()


def encrypted(path):
    """Owner password only: any viewer opens it, but the content is encrypted."""
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        acroform(plain)
        subprocess.run(["qpdf", "--encrypt", "", "owner-secret", "256", "--", plain, path], check=True)


# Owner-restricted copies of the every-kind form, as qpdf writes them: (key length, qpdf's options).
PROTECTIONS = {
    "aes256": ("256", ["--modify=form"]),
    "aes128": ("128", ["--use-aes=y", "--modify=form"]),
    "rc4": ("128", ["--use-aes=n", "--modify=form"]),
    "rc4-40": ("40", ["--modify=n", "--annotate=y"]),
    "annotate": ("256", ["--form=n", "--annotate=y"]),
    "no-fill": ("256", ["--modify=none"]),
    "no-fill-40": ("40", ["--modify=n", "--annotate=n"]),
}


def protected(variant, user_password=""):
    """The every-kind form encrypted by qpdf with the owner password "owner-secret"."""
    bits, options = PROTECTIONS[variant]

    def write(path):
        with tempfile.TemporaryDirectory() as tmp:
            plain = os.path.join(tmp, "plain.pdf")
            acroform(plain)
            subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", user_password, "owner-secret", bits, *options,
                            "--", plain, path], check=True)

    return write


def needs_appearances(path):
    """A form that leaves drawing to the reader: NeedAppearances set, no widget has a look of its own but a city
    given with an empty one, and the boxes ask for a ZapfDingbats cross from a font the form does not carry (as
    office suites write them)."""
    from pypdf import PdfReader, PdfWriter
    from pypdf.generic import (ArrayObject, BooleanObject, DictionaryObject, NameObject, NumberObject, StreamObject,
                               TextStringObject)

    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        c = canvas.Canvas(plain, pagesize=letter)
        f = c.acroForm
        c.setFont("Helvetica", 11)
        c.drawString(50, 725, "Full name")
        f.textfield(name="full_name", x=180, y=720, width=250, height=20, borderWidth=1)
        c.drawString(50, 685, "Photo")
        f.textfield(name="photo", x=180, y=620, width=80, height=80, borderWidth=1)
        c.drawString(50, 585, "Gender")
        f.radio(name="gender", value="Male", selected=False, x=180, y=580, size=20, buttonStyle="circle")
        f.radio(name="gender", value="Female", selected=False, x=260, y=580, size=20, buttonStyle="circle")
        c.drawString(50, 545, "Agree")
        f.checkbox(name="agree", x=180, y=540, size=20, checked=False)
        f.checkbox(name="other", x=260, y=540, size=20, checked=False)
        c.drawString(50, 505, "City")
        f.textfield(name="city", value="Springfield", x=180, y=500, width=250, height=20, borderWidth=1)
        c.showPage()
        c.save()
        writer = PdfWriter()
        writer.clone_reader_document_root(PdfReader(plain))
        for annot in writer.pages[0]["/Annots"]:
            widget = annot.get_object()
            parent = widget.get("/Parent")
            kind = widget.get("/FT") or (parent.get_object().get("/FT") if parent else None)
            if kind == "/Btn":
                # radio buttons keep their on-state names, which say each button's value
                if parent is None:
                    del widget["/AP"]
                    widget[NameObject("/AS")] = NameObject("/Off")
                widget[NameObject("/MK")] = DictionaryObject({NameObject("/CA"): TextStringObject("8")})
                widget[NameObject("/DA")] = TextStringObject("/ZaDb 0 Tf 0 g")
            elif widget.get("/T") == "city":
                # a value given with an empty look, for the reader to draw
                blank = StreamObject()
                blank._data = b""
                blank.update({NameObject("/Type"): NameObject("/XObject"), NameObject("/Subtype"): NameObject("/Form"),
                              NameObject("/BBox"): ArrayObject([NumberObject(0), NumberObject(0), NumberObject(250),
                                                                NumberObject(20)])})
                widget[NameObject("/AP")] = DictionaryObject({NameObject("/N"): writer._add_object(blank)})
            elif "/AP" in widget:
                del widget["/AP"]
        writer._root_object["/AcroForm"][NameObject("/NeedAppearances")] = BooleanObject(True)
        with open(path, "wb") as out:
            writer.write(out)


def printed_boxes(path):
    """Check boxes as many printed forms make them: each frame is part of the page, and a box's own look is only
    its tick, for the on state (off, it draws nothing, and names no colours a reader could draw a frame with).
    A name to fill, one box ticked and two left empty."""
    from pypdf import PdfReader, PdfWriter

    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        c = canvas.Canvas(plain, pagesize=letter)
        f = c.acroForm
        c.setFont("Helvetica", 11)
        c.drawString(50, 725, "Full name")
        f.textfield(name="full_name", x=180, y=720, width=250, height=20, borderWidth=0)
        c.setLineWidth(0.5)
        for i, (name, label, ticked) in enumerate([("single", "Single", False), ("married", "Married", False),
                                                    ("student", "Student", True)]):
            x = 180 + 80 * i
            c.drawString(x + 26, 685, label)
            c.rect(x - 2, 678, 24, 24)  # the frame around the box, a little outside it
            f.checkbox(name=name, x=x, y=680, size=20, checked=ticked, borderWidth=0, fillColor=white,
                       buttonStyle="check")
        c.showPage()
        c.save()
        writer = PdfWriter()
        writer.clone_reader_document_root(PdfReader(plain))
        for annot in writer.pages[0]["/Annots"]:
            widget = annot.get_object()
            for looks in widget.get("/AP", {}).values():
                looks = looks.get_object()
                if "/Off" in looks:
                    del looks["/Off"]
            # nothing for a reader to draw a frame from either
            for key in ("/BC", "/BG"):
                if key in widget.get("/MK", {}):
                    del widget["/MK"][key]
        with open(path, "wb") as out:
            writer.write(out)


def hidden_field(path):
    """Two filled text boxes, the second hidden from view (as forms hide office-use boxes)."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    f.textfield(name="shown", value="Shown value", x=180, y=720, width=250, height=20)
    f.textfield(name="office", value="Hidden value", x=180, y=680, width=250, height=20, annotationFlags="print hidden")
    c.showPage()
    c.save()


def truncated(path):
    with tempfile.TemporaryDirectory() as tmp:
        whole = os.path.join(tmp, "whole.pdf")
        acroform(whole)
        data = open(whole, "rb").read()
    open(path, "wb").write(data[: len(data) // 3])


FORM_HTML = """<html><body><form>
<p>Full name <input type="text" name="FullName" size="30"></p>
<p>Date of birth <input type="text" name="DateOfBirth" size="20"></p>
<p>Subscribe <input type="checkbox" name="Subscribe"></p>
</form></body></html>
"""


def libreoffice(path):
    """A text document with form controls (read from HTML), exported to PDF by LibreOffice headless."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "lo-form.html")
        open(src, "w", encoding="utf-8").write(FORM_HTML)
        profile = "file://" + os.path.join(tmp, "profile")
        subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--infilter=HTML (StarWriter)",
                        "--convert-to", "pdf:writer_pdf_Export", "--outdir", tmp, src], check=True,
                       capture_output=True, timeout=180)
        os.replace(os.path.join(tmp, "lo-form.pdf"), path)


def named_boxes(path, boxes, labels=True):
    """Text fields (name, tooltip or None), each on its own row, with the row's label printed when asked."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    c.setFont("Helvetica", 10)
    y = 720
    for name, tip, label in boxes:
        if labels and label:
            c.drawString(50, y + 6, label)
        kw = dict(name=name, x=220, y=y, width=300, height=18, borderWidth=1)
        if tip:
            kw["tooltip"] = tip
        f.textfield(**kw)
        y -= 32
    c.showPage()
    c.save()


def w9(path):
    """Shaped like the taxpayer-id form: its field names, tooltips on every box."""
    p = "topmostSubform[0].Page1[0]."
    named_boxes(path, [
        (p + "f1_01[0]", "Name of entity/individual", "1 Name"),
        (p + "f1_02[0]", "Business name/disregarded entity name", "2 Business name"),
        (p + "Boxes3a-b_ReadOrder[0].f1_03[0]", "Other classification", "3a Other"),
        (p + "Address_ReadOrder[0].f1_07[0]", "Address (number, street, and apt. or suite no.)", "5 Address"),
        (p + "Address_ReadOrder[0].f1_08[0]", "City, state, and ZIP code", "6 City, state, ZIP"),
        (p + "f1_11[0]", "Social security number, first three numbers", "SSN"),
        (p + "f1_12[0]", "Social security number, middle two numbers", None),
        (p + "f1_13[0]", "Social security number, last four numbers", None),
    ])


def bracket_names(path):
    """Bracketed names that say what they hold, and no printed labels to read."""
    named_boxes(path, [
        ("applicant[0].full_name[0]", None, None),
        ("applicant[0].date_of_birth[0]", None, None),
        ("applicant[0].nationality[0]", None, None),
    ], labels=False)


def fallback(path):
    """Names only, no tooltips, no labels: what the name guess may and may not fill."""
    named_boxes(path, [
        ("place_of_birth", None, None),
        ("employer_name", None, None),
        ("homePhone", None, None),
        ("passport_no", None, None),
        ("For office use: name", None, None),
        ("photo", None, None),
        ("applicant_name", None, None),
    ], labels=False)


def postcode(path):
    """A second form that asks for a postcode and a name, each with its label as tooltip."""
    named_boxes(path, [
        ("applicant_postcode", "Postcode", "Postcode"),
        ("applicant_fullname", "Full name", "Full name"),
    ])



def short_labels(path):
    """Three boxes whose labels are single common words or a short phrase."""
    named_boxes(path, [
        ("name", "Name", "Name"),
        ("birth", "Date of birth", "Date of birth"),
        ("city", "City", "City"),
    ])


def parties(path):
    """The person's block and another party's block under printed headings, each with boxes of the same
    tooltips; a count, a nine-digit comb and a read-only box beside them."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    y = 740
    for heading, prefix in (("Applicant", "a"), ("Emergency contact", "e")):
        c.setFont("Helvetica-Bold", 12)
        c.drawString(40, y, heading)
        c.setFont("Helvetica", 10)
        y -= 30
        for key, label in (("name", "Name"), ("phone", "Phone"), ("city", "City")):
            c.drawString(60, y + 6, label)
            f.textfield(name=f"{prefix}_{key}", tooltip=label, x=220, y=y, width=300, height=18, borderWidth=1)
            y -= 28
        y -= 10
    c.setFont("Helvetica-Bold", 12)
    c.drawString(40, y, "Other details")
    c.setFont("Helvetica", 10)
    y -= 30
    c.drawString(60, y + 6, "Number of rooms")
    f.textfield(name="rooms", tooltip="Number of rooms", x=220, y=y, width=80, height=18, borderWidth=1)
    y -= 28
    c.drawString(60, y + 6, "Business number (9 digits)")
    f.textfield(name="business_number", tooltip="Business number (9 digits)", x=220, y=y, width=180, height=18,
                borderWidth=1, maxlen=9, fieldFlags="comb")
    y -= 28
    c.drawString(60, y + 6, "Surname (from page 1)")
    f.textfield(name="surname_copy", tooltip="Surname", x=220, y=y, width=300, height=18, borderWidth=1,
                fieldFlags="readOnly")
    c.showPage()
    c.save()


def outlined(path):
    """The person's block and another party's block under printed headings, with boxes of the same tooltips, on
    a page that also draws its words as outlines: thousands of small filled shapes, each in its own saved
    state with its own colour and marked content, as forms exported with their text turned into curves are."""
    import random

    rnd = random.Random(11)
    c = canvas.Canvas(path, pagesize=letter, pageCompression=1)
    f = c.acroForm
    for _ in range(3_000):
        c.saveState()
        c._code.append("/Artifact BMC")
        c.translate(rnd.uniform(20, 590), rnd.uniform(20, 770))
        c.setFillColorRGB(rnd.random(), rnd.random(), rnd.random())
        p = c.beginPath()
        p.moveTo(0, 0)
        p.curveTo(rnd.uniform(0, 4), rnd.uniform(0, 6), rnd.uniform(2, 6), rnd.uniform(4, 8), 5, 0)
        p.close()
        c.clipPath(p, stroke=0, fill=1)
        c._code.append("EMC")
        c.restoreState()
    y = 740
    for heading, prefix in (("Applicant", "a"), ("Emergency contact", "e")):
        c.setFont("Helvetica-Bold", 12)
        c.drawString(40, y, heading)
        c.setFont("Helvetica", 10)
        y -= 30
        for key, label in (("name", "Name"), ("phone", "Phone"), ("city", "City")):
            c.drawString(60, y + 6, label)
            f.textfield(name=f"{prefix}_{key}", tooltip=label, x=220, y=y, width=300, height=18, borderWidth=1)
            y -= 28
        y -= 10
    c.showPage()
    c.save()


def narrow_boxes(path):
    """Boxes with a fixed text size of 10: one line 160 wide, several lines 160 by 40, a tiny one 30 by 12, and
    date boxes whose printed hints show their layout."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    c.setFont("Helvetica", 10)
    f.textfield(name="one_line", x=220, y=700, width=160, height=16, fontSize=10, borderWidth=1)
    f.textfield(name="lines", x=220, y=640, width=160, height=40, fontSize=10, borderWidth=1, fieldFlags="multiline")
    f.textfield(name="tiny", x=220, y=600, width=30, height=12, fontSize=10, borderWidth=1)
    y = 540
    for name, caption in (("dob_dmy", "Date of birth (DD/MM/YYYY)"), ("dob_iso", "Date of birth (YYYY-MM-DD)"),
                          ("dob_dot", "Geburtsdatum / Date of birth (TT.MM.JJJJ)"), ("dob_plain", "Date of birth")):
        c.drawString(40, y + 5, caption)
        f.textfield(name=name, x=300, y=y, width=150, height=18, fontSize=10, borderWidth=1)
        y -= 30
    c.showPage()
    c.save()


def addresses(path):
    """Tooltips as an immigration form writes them: a mailing address with a state list, ZIP code, province and
    postal code; a physical address to give only if different; a port of entry's city; passports of the United
    States beside the person's own; a box whose name says country where its tooltip says city."""
    c = canvas.Canvas(path, pagesize=letter)
    f = c.acroForm
    c.setFont("Helvetica", 10)
    states = ["CA", "IL", "NY"]
    rows = [
        ("mail_street", "Mailing Address. Enter Street Number and Name.", None),
        ("mail_city", "Mailing Address. Enter City or Town.", None),
        ("mail_state", "Mailing Address. Select State from List of States.", states),
        ("mail_zip", "Mailing Address. Enter ZIP Code.", None),
        ("mail_province", "Mailing Address. Enter Province.", None),
        ("mail_postal", "Mailing Address. Enter Postal Code.", None),
        ("Applicant Address Country", "City", None),
        ("phys_street", "Physical Address. Provide this information only if different than mailing address. "
                        "Enter Street Number and Name.", None),
        ("phys_city", "Physical Address. Enter City or Town.", None),
        ("phys_state", "Physical Address. Select State from List of States.", states),
        ("phys_zip", "Physical Address. Enter ZIP Code.", None),
        ("entry_city", "Port of Entry where admitted to the United States. Enter City or Town and State.", None),
        ("us_passport_number", "Most recent U.S. passport book number", None),
        ("us_passport_name", "Name as printed on your most recent U.S. passport", None),
        ("passport_number", "Passport number", None),
    ]
    y = 740
    for name, tooltip, options in rows:
        c.drawString(40, y + 5, tooltip.split(". ")[-1][:60])
        if options is None:
            f.textfield(name=name, tooltip=tooltip, x=330, y=y, width=220, height=18, borderWidth=1)
        else:
            f.choice(name=name, tooltip=tooltip, value=" ", options=[" ", *options], x=330, y=y, width=80, height=18)
        y -= 32
    c.showPage()
    c.save()


WRITERS = {
    "acroform": acroform,
    "opaque": opaque,
    "many-fields": many_fields,
    "hundred-fields": lambda path: many_fields(path, 100),
    "many-fields-heavy": lambda path: many_fields(path, bulk=8_000_000),
    "long-form": long_form,
    "live-view": live_view,
    "live-view-protected": live_view_protected,
    "flat": flat,
    "rotated": rotated,
    "cropped": cropped,
    "three-pages": three_pages,
    "encrypted": encrypted,
    **{f"protected-{v}": protected(v) for v in PROTECTIONS},
    "protected-password": protected("aes256", user_password="user-secret"),
    "truncated": truncated,
    "needs-appearances": needs_appearances,
    "printed-boxes": printed_boxes,
    "hidden-field": hidden_field,
    "libreoffice": libreoffice,
    "w9": w9,
    "bracket-names": bracket_names,
    "fallback": fallback,
    "postcode": postcode,
    "short-labels": short_labels,
    "parties": parties,
    "addresses": addresses,
    "narrow-boxes": narrow_boxes,
    "outlined": outlined,
    "blanks": blanks,
    "korean": korean,
    "accented-radio": accented_radio,
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in sys.argv[2:]:
        target = os.path.join(out, name + ".pdf")
        if not os.path.exists(target):
            WRITERS[name](target + ".part")
            os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
