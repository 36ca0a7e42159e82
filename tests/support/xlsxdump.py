"""Prints what a spreadsheet reader finds in a workbook, one fact a line, for the C++ tests.

cell <ref> <bold 0|1> <type> <text>   every cell that holds a value (type: s text, n number)
merge <range>                         every merged range
width <letter> <width>                every column given a width
"""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        kind = "s" if isinstance(cell.value, str) else "n"
        text = str(cell.value).replace("\\", "\\\\").replace("\n", "\\n")
        print("cell", cell.coordinate, 1 if cell.font.bold else 0, kind, text)
for merged in sheet.merged_cells.ranges:
    print("merge", merged.coord)
for letter, dimension in sheet.column_dimensions.items():
    if dimension.width:
        print("width", letter, dimension.width)
