// Menu preview, data: the constants of the device's screen, the fixed-column
// records and the dish catalogue cut from the workspace files' raw bytes,
// and the reading of those files from the server.
//
// The preview's scripts are plain scripts loaded in order by index.html
// (module scripts would need a JavaScript content type, and the server sends
// every file as text/html); their top-level names are shared between them.

'use strict';

const STAGE_WIDTH = 1024;
const STAGE_HEIGHT = 768;
// Records store an element's top minus the 61-pixel band at the top of a page.
const BAND = 61;

const ROOT_LEVEL = '00001';
const ORDERING_ENTRY = '20000';
const ORDERING_SCREEN = '002';
const SET_MEAL_CATEGORY = '99套餐';
const MAX_TABLE_ROWS = 10;

// The device's own buttons among the common pictures.
const HOME_TO_ROOT = '50000';
const HOME_UP = '60000';
const ORDERING_TO_HOME = '001';
const ORDERING_ORDER_LIST = '003';

// The editor's smallest element sizes: a "V" picture is never shown below
// 300 x 180 (the editor raises it at once and saves it so), any other
// picture below 30 x 30.
const MIN_DISH_PICTURE = { w: 300, h: 180 };
const MIN_PICTURE = { w: 30, h: 30 };
// A table row is never squeezed below the height of one line of the 16-pixel
// caption font; the rows keep 20 pixels between them, and a table too small
// for all of its rows shows the first ones that fit, at least one, as the
// editor's table does.
const TABLE_ROW_MIN = 16;
const TABLE_ROW_GAP = 20;

const POLL_MS = 2000;

const FILES = {
  home: 'TXT/process.txt',
  ordering: 'TXT/layout.txt',
  dishes: 'TXT/菜品表.txt',
  categories: 'TXT/菜品类别表.txt',
  setMeals: 'TXT/套餐表 .txt',
  setMealContents: 'TXT/套餐内容表.txt',
};
// Picture behind each label of the category strip.
const STRIP_TILE = 'cp_item.png';

const gbk = new TextDecoder('gbk');
const stage = document.getElementById('stage');

// ---------------------------------------------------------------------
// Bytes and fixed columns

// Splits a file into lines at LF, dropping the CR of CR LF. A final line
// break does not start another line.
function splitLines(bytes) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 0x0a) {
      let end = i;
      if (end > start && bytes[end - 1] === 0x0d) end--;
      lines.push(bytes.subarray(start, end));
      start = i + 1;
    }
  }
  if (start < bytes.length) {
    let end = bytes.length;
    if (bytes[end - 1] === 0x0d) end--;
    lines.push(bytes.subarray(start, end));
  }
  return lines;
}

// Bytes of columns first..last (1-based, inclusive); last omitted means to
// the end of the line. A short line yields what exists, possibly nothing.
function columns(line, first, last) {
  return line.subarray(first - 1, last === undefined ? line.length : last);
}

// Removes blanks and control bytes at both ends. Safe on GBK: neither byte
// of a double-byte character is below 0x40.
function trimBytes(bytes) {
  let start = 0;
  let end = bytes.length;
  while (start < end && bytes[start] <= 0x20) start++;
  while (end > start && bytes[end - 1] <= 0x20) end--;
  return bytes.subarray(start, end);
}

function decode(bytes) {
  return gbk.decode(bytes);
}

// A trimmed field decoded to text.
function field(line, first, last) {
  return decode(trimBytes(columns(line, first, last)));
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) return false;
  }
  return true;
}

// A record coordinate: a plain decimal integer, or null when the field
// holds anything else (the record is then left out).
function toInt(text) {
  return /^[+-]?\d+$/.test(text) ? parseInt(text, 10) : null;
}

function pad3(n) {
  return String(n).padStart(3, '0');
}

// Price text as a number written back in its shortest form ("12.50" gives
// "12.5"). Text that is no number is shown as it is.
function formatPrice(text) {
  const trimmed = text.trim();
  const value = Number(trimmed);
  if (trimmed === '' || !Number.isFinite(value)) return trimmed;
  return String(Number(value.toPrecision(15)));
}

// ---------------------------------------------------------------------
// Records

// Home record (process.txt):
//   Kind 1, ScreenId 2-6, ElementId 7-11, BackLink 12-16,
//   X 17-20, Y 21-24, W 25-28, H 29-32, FileName 33-end.
function parseHomeRecord(line) {
  const record = {
    kind: field(line, 1, 1),
    screenId: field(line, 2, 6),
    elementId: field(line, 7, 11),
    backLink: field(line, 12, 16),
    fileName: field(line, 33),
  };
  if (record.kind !== 'B') {
    let w = field(line, 25, 28);
    if (w === '0') w = '61';
    record.x = toInt(field(line, 17, 20));
    record.y = toInt(field(line, 21, 24));
    record.w = toInt(w);
    record.h = toInt(field(line, 29, 32));
  }
  return record;
}

// Ordering record (layout.txt):
//   ScreenId 1-3, Kind 4, ElementId 5-7, CategoryCode 8-9, PageNo 10-12,
//   X 13-16, Y 17-20, W 21-24, H 25-28, FileName (or DishIds) 29-end.
// A picture's file name may end in the flag "N": thumbnail not shown.
function parseOrderingRecord(line) {
  const tail = trimBytes(columns(line, 29));
  const record = {
    screenId: field(line, 1, 3),
    kind: field(line, 4, 4),
    elementId: field(line, 5, 7),
    category: field(line, 8, 9),
    pageNo: field(line, 10, 12),
    showThumb: true,
  };
  if (record.kind === 'G') {
    record.dishIds = splitDishIds(tail);
  } else if (record.kind === 'B') {
    record.fileName = decode(tail);
  } else {
    let name = tail;
    if (name.length > 0 && name[name.length - 1] === 0x4e /* N */) {
      name = name.subarray(0, name.length - 1);
      record.showThumb = false;
    }
    record.fileNameBytes = name;
    record.fileName = decode(name);
  }
  if (record.kind !== 'B') {
    let y = field(line, 17, 20);
    if (y === '0') y = '61';
    record.x = toInt(field(line, 13, 16));
    record.y = toInt(y);
    record.w = toInt(field(line, 21, 24));
    record.h = toInt(field(line, 25, 28));
  }
  return record;
}

// A table's dish ids: 5-byte pieces from positions 1, 6, 11, ... as long as
// the position is below the text's length (the last piece may be short).
function splitDishIds(bytes) {
  const ids = [];
  for (let i = 0; i + 1 < bytes.length; i += 5) {
    ids.push(bytes.subarray(i, i + 5));
  }
  return ids;
}

// A picture's catalogue id: its file name without the extension.
function dishCodeOf(fileNameBytes) {
  const dot = fileNameBytes.lastIndexOf(0x2e);
  return dot < 0 ? fileNameBytes : fileNameBytes.subarray(0, dot);
}

function hasCoordinates(record) {
  return [record.x, record.y, record.w, record.h].every((v) => v !== null);
}

// ---------------------------------------------------------------------
// Catalogue

// Read-only view of the dish catalogue. Identifiers are compared byte for
// byte with the fields; the first matching line wins. An identifier of two
// bytes is a set meal, any other a dish.
class Catalogue {
  constructor(dishes, categories, setMeals, setMealContents) {
    this.dishLines = splitLines(dishes || new Uint8Array());
    this.categoryLines = splitLines(categories || new Uint8Array());
    this.setMealLines = splitLines(setMeals || new Uint8Array());
    this.contentLines = splitLines(setMealContents || new Uint8Array());
    // A set-meal file with any line at all, even a blank one, counts.
    this.hasSetMeals = !!setMeals && setMeals.length > 0;
  }

  // { found, name, price, unit } of a dish or set meal; name and price are
  // not trimmed, as the catalogue holds them.
  lookUp(id) {
    if (id.length === 2) {
      const line = this.setMealLines.find((l) => sameBytes(columns(l, 1, 2), id));
      if (!line) return { found: false, name: '套餐', price: '0', unit: '份' };
      return { found: true, name: decode(columns(line, 3, 12)), price: this.setMealPrice(id), unit: '份' };
    }
    // Dish file, current layout: DishId 1-5, CategoryCode 6-7,
    // DishName 8-25, DishPrice 26-34, DishUnit 58-59.
    const line = this.dishLines.find((l) => sameBytes(columns(l, 1, 5), id));
    if (!line) return { found: false, name: decode(id), price: '0', unit: ' ' };
    return {
      found: true,
      name: decode(columns(line, 8, 25)),
      price: decode(columns(line, 26, 34)),
      unit: field(line, 58, 59),
    };
  }

  // Sum of the prices (columns 17-25) of the set meal's items flagged "1"
  // in column 30.
  setMealPrice(id) {
    let sum = 0;
    for (const line of this.contentLines) {
      if (!sameBytes(columns(line, 1, 2), id) || decode(columns(line, 30, 30)) !== '1') continue;
      const value = Number(field(line, 17, 25));
      if (Number.isFinite(value)) sum += value;
      else console.warn('套餐内容表: price is not a number:', decode(line));
    }
    return String(Number(sum.toPrecision(15)));
  }

  // Entries of the category strip: "99套餐" first when there are set meals,
  // then every line of the category file. code = the first two bytes;
  // label = the name cut into lines of at most 4 bytes as the device shows it.
  categories() {
    const entries = this.categoryLines.map((line) => {
      const code = decode(columns(line, 1, 2));
      const name = columns(trimBytes(line), 3);
      let label;
      if (trimBytes(name).length <= 4) label = decode(name);
      else label = decode(columns(name, 1, 4)) + '\n' + decode(columns(name, 5));
      return { code, label, line: decode(line) };
    });
    if (this.hasSetMeals) entries.unshift({ code: '99', label: '套餐', line: SET_MEAL_CATEGORY });
    return entries;
  }
}

// ---------------------------------------------------------------------
// Fetching

// Raised when the server does not answer at all (it was stopped).
class Offline extends Error {}

// The file's bytes, or null when the server has no such file; Offline when
// there is no server.
async function fetchBytes(path) {
  let response;
  try {
    response = await fetch(encodeURI(path), { cache: 'no-store' });
  } catch (error) {
    throw new Offline(String(error));
  }
  if (!response.ok) return null;
  try {
    return new Uint8Array(await response.arrayBuffer());
  } catch (error) {
    throw new Offline(String(error));
  }
}

// Every file a view is made of, read in one go: { home, ordering, dishes, ... }.
async function loadFiles() {
  const names = Object.keys(FILES);
  const bytes = await Promise.all(names.map((name) => fetchBytes(FILES[name])));
  const files = {};
  names.forEach((name, n) => { files[name] = bytes[n]; });
  return files;
}

function sameFiles(a, b) {
  return Object.keys(FILES).every((name) => {
    const x = a[name], y = b[name];
    return x === y || (!!x && !!y && sameBytes(x, y));
  });
}

function catalogueOf(files) {
  return new Catalogue(files.dishes, files.categories, files.setMeals, files.setMealContents);
}

function pictureUrl(fileName) {
  return 'TP/' + encodeURIComponent(fileName);
}
