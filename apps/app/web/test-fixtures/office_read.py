#!/usr/bin/env python3
"""Reads a filled .docx or .xlsx back with readers that did not write it (python-docx, openpyxl, ElementTree)
and prints what a test compares as JSON. Usage: office_read.py docx|xlsx FILE"""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

import docx
import openpyxl

WNS = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
SNS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def table_rows(table):
    rows = []
    for row in table.rows:
        rows.append([cell.text for cell in row.cells])
        for cell in row.cells:
            for inner in cell.tables:
                rows.extend(table_rows(inner))
    return rows


def read_docx(path):
    d = docx.Document(path)
    root = ET.fromstring(zipfile.ZipFile(path).read("word/document.xml"))
    controls = []
    for sdt in root.iter(WNS + "sdt"):
        props = sdt.find(WNS + "sdtPr")
        tag = props.find(WNS + "tag")
        alias = props.find(WNS + "alias")
        content = sdt.find(WNS + "sdtContent")
        controls.append({
            "tag": None if tag is None else tag.get(WNS + "val"),
            "alias": None if alias is None else alias.get(WNS + "val"),
            "text": "".join(t.text or "" for t in content.iter(WNS + "t")),
            "placeholder": props.find(WNS + "showingPlcHdr") is not None,
        })
    body = root.find(WNS + "body")
    return {
        "paragraphs": [p.text for p in d.paragraphs],
        "tables": [table_rows(t) for t in d.tables],
        "controls": controls,
        # Every paragraph of the body, in content controls too.
        "texts": ["".join(t.text or "" for t in p.iter(WNS + "t")) for p in body.iter(WNS + "p")],
    }


def cell_value(c):
    if c.get("t") == "inlineStr":
        return "".join(t.text or "" for t in c.iter(SNS + "t"))
    v = c.find(SNS + "v")
    return None if v is None else v.text


def read_xlsx(path):
    out = {"sheets": {}, "styles": {}, "order": {}, "cells": {}}
    try:
        wb = openpyxl.load_workbook(path)
        for ws in wb.worksheets:
            out["sheets"][ws.title] = {c.coordinate: c.value for row in ws.iter_rows() for c in row
                                       if c.value is not None}
            out["styles"][ws.title] = {c.coordinate: {"bold": bool(c.font and c.font.b)}
                                       for row in ws.iter_rows() for c in row if c.has_style}
    except Exception as e:  # a workbook openpyxl refuses is still read below as XML
        out["openpyxl_error"] = str(e)
    z = zipfile.ZipFile(path)
    for name in z.namelist():
        if name.startswith("xl/worksheets/") and name.endswith(".xml"):
            root = ET.fromstring(z.read(name))
            out["order"][name] = [[row.get("r")] + [c.get("r") for c in row.findall(SNS + "c")]
                                  for row in root.iter(SNS + "row")]
            out["cells"][name] = {c.get("r"): cell_value(c) for c in root.iter(SNS + "c")}
            out.setdefault("formulas", {})[name] = [c.get("r") for c in root.iter(SNS + "c")
                                                     if c.find(SNS + "f") is not None]
    return out


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    print(json.dumps(read_docx(path) if kind == "docx" else read_xlsx(path)))
