#!/usr/bin/python3
# Opens a spreadsheet file in LibreOffice Calc, headless, under the locale of the
# environment (LC_ALL), and prints its first sheet as JSON: one list a row, each cell
# null (empty), {"number": its double, shortest repr, "shown": as the locale shows it}
# or {"text": ...}. LibreOffice's own file exports round numbers to 15 digits, so the
# doubles are read from the cells through UNO.
# Usage: read-spreadsheet.py FILE
import json
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

path = os.path.abspath(sys.argv[1])
profile = tempfile.mkdtemp(prefix='testg-office-')
pipe = f'testg-{os.getpid()}'
office = subprocess.Popen(['soffice', f'-env:UserInstallation={uno.systemPathToFileUrl(profile)}', '--headless',
                           '--invisible', '--norestore', '--nologo', f'--accept=pipe,name={pipe};urp;'],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
    deadline = time.monotonic() + 120
    while True:
        try:
            context = resolver.resolve(f'uno:pipe,name={pipe};urp;StarOffice.ComponentContext')
            break
        except NoConnectException:
            if time.monotonic() > deadline or office.poll() is not None:
                raise
            time.sleep(0.1)
    desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = 'Hidden', True
    document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), '_blank', 0, (hidden,))
    sheet = document.Sheets.getByIndex(0)
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.RangeAddress
    rows = []
    for r in range(end.EndRow + 1):
        row = []
        for c in range(end.EndColumn + 1):
            cell = sheet.getCellByPosition(c, r)
            kind = cell.Type.value
            if kind == 'EMPTY':
                row.append(None)
            elif kind == 'VALUE':
                row.append({'number': repr(cell.Value), 'shown': cell.String})
            else:
                row.append({'text': cell.String})
        rows.append(row)
    document.close(True)
    print(json.dumps(rows))
finally:
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        office.wait(timeout=30)
    except subprocess.TimeoutExpired:
        office.kill()
