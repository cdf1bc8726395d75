// A strict RFC 4180 reader for the tests: fields between `separator`s, quoted ones with
// "" for ", each record ending in CR LF. Throws on a quote inside an unquoted field, on
// anything but a separator or a line end after a closing quote, and on a bare CR or LF.
export function readCsv(text, separator = ',') {
  const rows = [];
  let row = [];
  let field = '';
  let i = 0;
  const endField = () => {
    row.push(field);
    field = '';
  };
  while (i < text.length) {
    if (text[i] === '"' && field === '') {
      i++;
      while (!(text[i] === '"' && text[i + 1] !== '"')) {
        if (i >= text.length) throw new Error('unterminated quote');
        field += text[i];
        i += text[i] === '"' ? 2 : 1;
      }
      i++;
      if (!(text[i] === separator || text.startsWith('\r\n', i))) throw new Error(`text after a closing quote at ${i}`);
    } else if (text[i] === separator) {
      endField();
      i++;
    } else if (text.startsWith('\r\n', i)) {
      endField();
      rows.push(row);
      row = [];
      i += 2;
    } else {
      if (text[i] === '"') throw new Error(`a quote inside an unquoted field at ${i}`);
      if (text[i] === '\n' || text[i] === '\r') throw new Error(`a bare line end at ${i}`);
      field += text[i++];
    }
  }
  if (field !== '' || row.length > 0) throw new Error('the text does not end with CR LF');
  return rows;
}
