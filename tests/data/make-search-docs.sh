#!/usr/bin/env bash
# Writes the documents of tests/data/search/docs but the HTML page (PDF, DOCX, ODT, XLSX, RTF,
# a TXT in the ANSI code page, an MHT web archive), which are kept in the repository; run it
# after changing their texts. Needs rsvg-convert and python3.
set -euo pipefail
cd "$(dirname "$0")/search/docs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

page() { # page NUMBER TEXT
  cat > "$work/p$1.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="595" height="842"><text x="40" y="100" font-family="DejaVu Sans" font-size="12">$2</text></svg>
SVG
}
page 1 "Положение о кассовых операциях. Общие положения."
page 2 "Глава 2. Борьба с легализацией преступных доходов в кассе."
page 3 "Глава 3. Расчеты векселями и чеками."
rsvg-convert -f pdf -o 802.pdf "$work/p1.svg" "$work/p2.svg" "$work/p3.svg"

python3 - <<'PY'
import zipfile
def write(name, parts):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        for path, text in parts:
            z.writestr(path, text)
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
write('803.docx', [
    ('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    ('word/document.xml', f'<?xml version="1.0" encoding="UTF-8"?><w:document {W}><w:body>'
     '<w:p><w:r><w:t>Памятка: легализация доходов запрещена.</w:t></w:r></w:p>'
     '<w:p><w:r><w:t xml:space="preserve">Противодействие </w:t></w:r><w:r><w:t>мошенничеству.</w:t></w:r></w:p>'
     '<w:p><w:r><w:instrText>HYPERLINK скрытоеполе</w:instrText></w:r><w:r><w:t>Договор с поручител</w:t></w:r>'
     '<w:r><w:t>ем</w:t></w:r><w:r><w:t xml:space="preserve"> подписан.</w:t></w:r></w:p>'
     '</w:body></w:document>')])
write('806.odt', [
    ('mimetype', 'application/vnd.oasis.opendocument.text'),
    ('content.xml', '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
     'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
     'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>'
     '<text:h>Расчеты облигациями</text:h><text:p>Сделки с<text:s/>облигациями банка.</text:p>'
     '</office:text></office:body></office:document-content>')])
S = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
write('807.xlsx', [
    ('xl/sharedStrings.xml', f'<?xml version="1.0" encoding="UTF-8"?><sst {S}><si><t>Тарифы</t></si>'
     '<si><r><t>по </t></r><r><t>овердрафтам</t></r></si></sst>'),
    ('xl/worksheets/sheet1.xml', f'<?xml version="1.0" encoding="UTF-8"?><worksheet {S}><sheetData>'
     '<row><c t="inlineStr"><is><t>Комиссия</t></is></c><c><v>42</v></c></row></sheetData></worksheet>')])

import quopri
def hexed(s): return ''.join("\\'%02x" % b for b in s.encode('cp1251'))
def uni(s): return ''.join('\\u%d?' % ord(c) for c in s)
rtf = (r'{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0 Times New Roman;}}{\colortbl;\red0\green0\blue0;}'
       r'{\*\generator Hiddengenerator;}{\info{\title Hiddentitle}}'
       r'\pard\f0 ' + hexed('Расчеты с депозитарием') + r'\par' + '\r\n'
       + uni('Все') + r' {\b ' + uni('правила') + r'}\par}')
open('804.rtf', 'w', encoding='ascii').write(rtf)
open('805.txt', 'wb').write('Памятка кассиру.\r\nАккредитивы открываются по заявлению клиента.\r\n'.encode('cp1251'))
html = '<html><body><p>Реестр эмитентов ценных бумаг.</p></body></html>'
qp = quopri.encodestring(html.encode('utf-8')).decode('ascii')
mht = ('MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary="----=_Part_1"\r\n\r\n'
       '------=_Part_1\r\nContent-Type: text/html; charset="utf-8"\r\n'
       'Content-Transfer-Encoding: quoted-printable\r\n\r\n' + qp.replace('\n', '\r\n') +
       '\r\n------=_Part_1\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\n'
       'R0lGODlhAQABAAAAACw=\r\n------=_Part_1--\r\n')
open('808.mht', 'w', encoding='ascii').write(mht)
PY
