// Saving what the page made (the session, the record) as a file the browser downloads,
// each named for the local date and time.

/**
 * The local date and time as a file name's part: 2026-03-14-093005.
 * @param {Date} d
 */
export function timeStamp(d) {
  const two = (/** @type {number} */ n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}-` +
    `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
}

/**
 * The browser's download of `contents` as a file named `name`.
 * @param {BlobPart} contents
 * @param {string} type its media type
 * @param {string} name
 */
export function saveFile(contents, type, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([contents], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has started from the link by then; its object URL can go.
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
