// The site's icons, drawn here as PNG at any size: the results panel's strip plot in
// small, on the page's dark background. Five observations on a line between two critical
// limits, and one beyond them, flagged in red.
//
// `maskable` fills the whole square and keeps the drawing inside the central circle of
// 80% of the side, which a launcher may cut the icon to; otherwise the background is a
// rounded square.
import { deflateSync } from 'node:zlib';

const background = [0x10, 0x14, 0x18];
const line = [0x8a, 0x94, 0x9e];
const band = [0x2c, 0x44, 0x4c];
const limit = [0xe0, 0xb0, 0x50];
const dot = [0xd8, 0xde, 0xe4];
const flagged = [0xff, 0x6b, 0x6b];

// Shapes in a unit square (0..1, y down), drawn in order; each says whether (x, y) is in it.
function shapes(maskable) {
  // The drawing's own square: the inner 80% circle's bounding box for a maskable icon, the
  // rounded square's inside otherwise.
  const s = maskable ? 0.56 : 0.8;
  const o = (1 - s) / 2;
  const at = (v) => o + v * s;
  const len = (v) => v * s;
  const y = at(0.5);
  const rect = (x0, y0, x1, y1) => (x, yy) => x >= x0 && x <= x1 && yy >= y0 && yy <= y1;
  const circle = (cx, cy, r) => (x, yy) => (x - cx) ** 2 + (yy - cy) ** 2 <= r * r;
  /** @type {[number[], (x: number, y: number) => boolean][]} */
  const list = [];
  if (!maskable) {
    const r = 0.18;
    list.push([background, (x, yy) => {
      const dx = Math.max(r - x, 0, x - (1 - r));
      const dy = Math.max(r - yy, 0, yy - (1 - r));
      return dx * dx + dy * dy <= r * r;
    }]);
  } else {
    list.push([background, () => true]);
  }
  list.push([band, rect(at(0.2), y - len(0.16), at(0.62), y + len(0.16))]);
  list.push([line, rect(at(0.02), y - len(0.012), at(0.98), y + len(0.012))]);
  for (const x of [0.12, 0.7]) list.push([limit, rect(at(x) - len(0.02), y - len(0.3), at(x) + len(0.02), y + len(0.3))]);
  for (const x of [0.25, 0.33, 0.41, 0.49, 0.57]) list.push([dot, circle(at(x), y, len(0.045))]);
  list.push([flagged, circle(at(0.86), y, len(0.075))]);
  return list;
}

// RGBA pixels, each the average of 4 × 4 samples.
function pixels(size, maskable) {
  const list = shapes(maskable);
  const out = Buffer.alloc(size * size * 4);
  const n = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const x = (px + (sx + 0.5) / n) / size;
          const y = (py + (sy + 0.5) / n) / size;
          let colour = null;
          for (const [c, inside] of list) if (inside(x, y)) colour = c;
          if (colour) {
            r += colour[0];
            g += colour[1];
            b += colour[2];
            a += 255;
          }
        }
      }
      const at = (py * size + px) * 4;
      const k = n * n;
      const covered = a / 255;
      out[at] = covered ? Math.round(r / covered) : 0;
      out[at + 1] = covered ? Math.round(g / covered) : 0;
      out[at + 2] = covered ? Math.round(b / covered) : 0;
      out[at + 3] = Math.round(a / k);
    }
  }
  return out;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A square PNG icon of `size` pixels (8-bit RGBA, no filter). */
export function icon(size, { maskable = false } = {}) {
  const rgba = pixels(size, maskable);
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
