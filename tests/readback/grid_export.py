#!/usr/bin/python3
"""Reads the grid export's files (written by remarkon_tests) with openpyxl and
the csv module and checks what a spreadsheet or a CSV reader would show.
Usage: grid_export.py FOLDER"""
import csv
import io
import json
import os
import sys

import openpyxl

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


folder = sys.argv[1]
for name in ("grid.xlsx", "grid-ansi.csv", "grid-utf8.csv", "expect.json"):
    if not os.path.exists(os.path.join(folder, name)):
        sys.exit(f"grid export: {name} is missing; run remarkon_tests first")
expect = json.load(open(os.path.join(folder, "expect.json")))

# ---- The workbook
sheet = openpyxl.load_workbook(os.path.join(folder, "grid.xlsx")).worksheets[0]
values = [[c.value for c in row] for row in sheet.iter_rows(min_row=1, max_row=6, max_col=4)]
check(values[0] == ["Nr", "Name", "Amount", "Note"], f"header without the hidden column: {values[0]}")
check(sheet.max_column == 4, f"four columns, got {sheet.max_column}")
check(sheet.max_row == 6, f"six rows without the hidden one, got {sheet.max_row}")
check(values[1][1] == 'Say "hi"', f"text B2: {values[1][1]!r}")
amount = sheet["C2"]
check(amount.data_type == "n" and amount.value == 1234.5, f"number C2: {amount.value!r} ({amount.data_type})")
for ref, text in (("C3", "12-3"), ("C4", "-"), ("D3", "42")):
    check(sheet[ref].data_type == "s" and sheet[ref].value == text, f"text {ref}: {sheet[ref].value!r}")
check(sheet["C6"].value in (None, ""), f"empty right-aligned cell C6: {sheet['C6'].value!r}")

check(amount.alignment.horizontal == "right", f"C2 right: {amount.alignment.horizontal}")
check(sheet["B2"].alignment.horizontal == "left" and sheet["B2"].alignment.vertical == "top",
      f"B2 left/top: {sheet['B2'].alignment.horizontal}/{sheet['B2'].alignment.vertical}")
check(sheet["B3"].alignment.horizontal == "center" and sheet["B3"].alignment.vertical == "center",
      f"B3 centred: {sheet['B3'].alignment.horizontal}/{sheet['B3'].alignment.vertical}")
check(bool(sheet["B2"].alignment.wrap_text), "B2 wraps")

font = sheet["B2"].font
# The writing library keeps no character set for cell fonts.
check(font.name == expect["font"] and font.sz == expect["size"],
      f"B2 font: {font.name} {font.sz} (expected {expect['font']} {expect['size']})")
styled = sheet["D4"]
check(styled.font.b and styled.font.i and styled.font.strike, "D4 bold, italic, struck out")
check(styled.font.color is not None and styled.font.color.rgb == "FF000000", f"D4 black text: {styled.font.color}")
check(styled.fill.fill_type == "solid" and styled.fill.fgColor.rgb == "FF" + expect["btnface"],
      f"D4 button-face fill: {styled.fill.fgColor.rgb} (expected {expect['btnface']})")
check(sheet["B2"].fill.fgColor.rgb == "FF" + expect["fill"],
      f"B2 fill as painted: {sheet['B2'].fill.fgColor.rgb} (expected {expect['fill']})")
for side in ("left", "right", "top", "bottom"):
    border = getattr(sheet["C2"].border, side)
    check(border.style == "thin" and border.color is not None and border.color.rgb == "FF000000",
          f"C2 {side} border thin black: {border.style} {border.color}")

for index, pixels in enumerate(expect["widths"]):
    letter = "ABCD"[index]
    width = sheet.column_dimensions[letter].width
    check(abs(width * 7 - pixels) <= 1, f"column {letter}: width {width} for {pixels} px")
for index, pixels in enumerate(expect["heights"]):
    height = sheet.row_dimensions[index + 1].height
    check(height is not None and abs(height - pixels * 0.75) < 0.01, f"row {index + 1}: {height} pt for {pixels} px")

merges = sorted(str(r) for r in sheet.merged_cells.ranges)
check(merges == ["A5:D5"], f"label cells merged once: {merges}")

# ---- The CSV files
ansi = open(os.path.join(folder, "grid-ansi.csv"), "rb").read()
utf8 = open(os.path.join(folder, "grid-utf8.csv"), "rb").read()
check(not ansi.startswith(b"\xef\xbb\xbf"), "the ANSI file has no byte order mark")
check(utf8.startswith(b"\xef\xbb\xbf"), "the UTF-8 file starts with its byte order mark")
check(ansi.endswith(b"\r\n") and b"\n" not in ansi.replace(b"\r\n", b""), "CR LF line ends")
for data, encoding, note in ((ansi, f"cp{expect['acp']}", "first"), (utf8, "utf-8-sig", "Zażółć €")):
    rows = list(csv.reader(io.StringIO(data.decode(encoding), newline=""), delimiter=";"))
    check(len(rows) == 7, f"{encoding}: seven lines, got {len(rows)}")
    check(rows[0] == ["Name", "Amount", "Note", ""], f"{encoding}: header without column 0: {rows[0]}")
    check(rows[1] == ['Say "hi"', "1\u00a0234,50", note, ""], f"{encoding}: row 1: {rows[1]}")
    check(rows[3] == [], f"{encoding}: the hidden row is empty: {rows[3]}")
    check(rows[5] == ["", "", "", ""], f"{encoding}: labels are empty texts: {rows[5]}")

for f in failures:
    print("FAILED:", f)
if failures:
    sys.exit(1)
print("grid export read back: all checks passed")
