#!/usr/bin/env python3
"""Reads a filled .docx or .xlsx back with readers that did not write it (python-docx, openpyxl, ElementTree)
and prints what a test compares as JSON. Usage: office_read.py docx|xlsx FILE"""
import json
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import docx
import openpyxl

WNS = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
SNS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RNS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
CTNS = "{http://schemas.openxmlformats.org/package/2006/content-types}"
ODRNS = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"


def run_look(run):
    props = run.find(WNS + "rPr")
    style = None if props is None or props.find(WNS + "rStyle") is None else props.find(WNS + "rStyle").get(WNS + "val")
    return {
        "text": "".join(t.text or "" for t in run.iter(WNS + "t")),
        "style": style,
        # The other run properties, by name.
        "props": [] if props is None else [p.tag.replace(WNS, "") for p in props if p.tag != WNS + "rStyle"],
    }


def run_prop(run, name, attr):
    node = run.find(WNS + "rPr/" + WNS + name)
    return None if node is None else node.get(WNS + attr)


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
    control_runs = []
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
        control_runs.append([run_look(r) for r in content.iter(WNS + "r")])
    body = root.find(WNS + "body")
    return {
        "paragraphs": [p.text for p in d.paragraphs],
        "tables": [table_rows(t) for t in d.tables],
        "controls": controls,
        # Per control, each run's text, character style and other properties.
        "control_runs": control_runs,
        # Attribute values that hold line breaks (as a reader sees them).
        "attribute_breaks": [v for el in root.iter() for v in el.attrib.values() if "\n" in v],
        # Every paragraph's runs: text, typeface and size in half-points, as written.
        "runs": [[{"text": "".join(t.text or "" for t in r.iter(WNS + "t")), "font": run_prop(r, "rFonts", "ascii"),
                   "size": run_prop(r, "sz", "val"), "bold": r.find(WNS + "rPr/" + WNS + "b") is not None}
                  for r in p.iter(WNS + "r")] for p in body.iter(WNS + "p")],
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
            hidden_cols = sorted({col for d in ws.column_dimensions.values() if d.hidden and d.min
                                  for col in range(d.min, d.max + 1)})
            out.setdefault("layout", {})[ws.title] = {
                "state": ws.sheet_state,
                "hidden_columns": hidden_cols,
                "hidden_rows": sorted(r for r, d in ws.row_dimensions.items() if d.hidden),
                "merged": [str(m) for m in ws.merged_cells.ranges],
            }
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
            out.setdefault("formula_xml", {})[name] = {
                c.get("r"): {"t": f.get("t"), "ref": f.get("ref"), "si": f.get("si"), "text": f.text or ""}
                for c in root.iter(SNS + "c") for f in c.findall(SNS + "f")}
            out.setdefault("formula_problems", []).extend(formula_problems(name, root))
    out.update(read_package(z))
    return out


def col_row(ref):
    letters = ref.rstrip("0123456789")
    col = 0
    for ch in letters.replace("$", ""):
        col = col * 26 + ord(ch) - 64
    return col, int(ref[len(letters):])


def in_range(ref, rng):
    col, row = col_row(ref)
    first, _, last = rng.partition(":")
    (c1, r1), (c2, r2) = col_row(first.replace("$", "")), col_row((last or first).replace("$", ""))
    return c1 <= col <= c2 and r1 <= row <= r2


def formula_problems(part, root):
    """What a consumer refuses of a sheet's block formulas: a shared cell whose group has no master before it or
    whose master's range leaves it out, and an array block holding a cell with content of its own."""
    problems, masters, arrays = [], {}, []
    for c in root.iter(SNS + "c"):
        f = c.find(SNS + "f")
        ref = c.get("r")
        for master, rng in arrays:
            if ref != master and in_range(ref, rng) and (f is not None or c.get("t") == "inlineStr"):
                problems.append(f"{part} {ref}: inside the array {rng} of {master} with content of its own")
        if f is None:
            continue
        if f.get("t") == "array":
            arrays.append((ref, f.get("ref") or ref))
        if f.get("t") != "shared":
            continue
        si = f.get("si")
        if f.get("ref") is not None and (f.text or "").strip():
            if si in masters:
                problems.append(f"{part} {ref}: a second master for shared formula {si}")
            masters[si] = (ref, f.get("ref"))
            if not in_range(ref, f.get("ref")) or col_row(ref) != col_row(f.get("ref").split(":")[0].replace("$", "")):
                problems.append(f"{part} {ref}: the master's range {f.get('ref')} does not start at it")
        elif si not in masters:
            problems.append(f"{part} {ref}: shared formula {si} has no master before it")
        elif not in_range(ref, masters[si][1]):
            problems.append(f"{part} {ref}: outside the range {masters[si][1]} of shared formula {si}")
    return problems


def part_of(base, target):
    if target.startswith("/"):
        return target[1:]
    return posixpath.normpath(posixpath.join(base, target))


def read_package(z):
    """The calculation chain resolved here from the format's rules, and what a consumer checks of the package:
    relationships and content-type overrides that point at missing parts, chain entries without a formula."""
    names = set(z.namelist())
    if "xl/_rels/workbook.xml.rels" not in names:
        return {}
    lower = {n.lower() for n in names}
    rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): (r.get("Type").rsplit("/", 1)[-1], part_of("xl", r.get("Target")))
               for r in rels.iter(RNS + "Relationship")}
    types = ET.fromstring(z.read("[Content_Types].xml"))
    dangling = [part for _, part in targets.values() if part not in names]
    dangling += [o.get("PartName") for o in types.iter(CTNS + "Override") if o.get("PartName")[1:].lower() not in lower]
    chain_parts = [part for kind, part in targets.values() if kind == "calcChain"]
    out = {"dangling": dangling, "calc_chain": None, "chain_problems": []}
    if not chain_parts or chain_parts[0] not in names:
        return out
    workbook = ET.fromstring(z.read("xl/workbook.xml"))
    sheets = {}  # sheetId -> (title, formula cells)
    for sheet in workbook.iter(SNS + "sheet"):
        part = targets.get(sheet.get(ODRNS + "id"), (None, None))[1]
        if part not in names:
            continue
        root = ET.fromstring(z.read(part))
        sheets[int(sheet.get("sheetId"))] = (sheet.get("name"), {c.get("r") for c in root.iter(SNS + "c")
                                                                  if c.find(SNS + "f") is not None})
    chain, sheet_id = [], 0  # an entry without i is on the sheet of the entry before it
    for c in ET.fromstring(z.read(chain_parts[0])).iter(SNS + "c"):
        if c.get("i") is not None:
            sheet_id = int(c.get("i"))
        title, formulas = sheets.get(sheet_id, (None, set()))
        chain.append([title, c.get("r"), c.get("i"), c.get("l")])
        if c.get("r") not in formulas:
            out["chain_problems"].append(f"{title}!{c.get('r')} holds no formula")
    out["calc_chain"] = chain
    return out


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    print(json.dumps(read_docx(path) if kind == "docx" else read_xlsx(path)))
