// Menu preview: shows the screens of the QV-58 menu device in a browser, built
// from the workspace files the editor edits.
//
// Everything is read from the workspace itself (relative URLs only):
//   TXT/process.txt          home levels (fixed-column records)
//   TXT/layout.txt           ordering screen (fixed-column records)
//   TXT/菜品表.txt           dishes
//   TXT/菜品类别表.txt       categories
//   TXT/套餐表 .txt          set meals (the name the preview server maps onto 菜品套餐表.txt)
//   TXT/套餐内容表.txt       set-meal contents (mapped onto 菜品套餐内容表.txt)
//   TP/<name>                pictures
//
// All text files are GBK and every column counts bytes, so a line is cut into
// its fields on the raw bytes first and each field is decoded afterwards. The
// server sends every file as "text/html;Charset=utf-8"; nothing here relies on
// the content type.
//
// Views are addressed by the hash, so that links, the browser's back button
// and tests can all reach them:
//   #level=00001     a home level (the default view)
//   #order           the ordering screen, first category, page 1
//   #order=01/2      the ordering screen, category 01, page 2
//
// Like the device, the page reacts to its own buttons: on home levels the
// common pictures 50000 (hsy.png, to the root level) and 60000 (syj.png, one
// level up); on the ordering screen the common pictures 001 (hsy.png, back to
// the home level the ordering screen was entered from) and 003 (ydcp.png, the
// order list). A tap on a dish picture or a dish-table row orders the dish;
// the order lives in sessionStorage, so it lasts while the tab is open.
//
// While it is shown the page reads the record files and the catalogue again
// every two seconds and redraws the view when their bytes changed; when the
// server does not answer it says so in one line and goes on asking.

'use strict';

(function () {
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

  // ---------------------------------------------------------------------
  // Drawing

  function px(n) {
    return Math.max(0, n) + 'px';
  }

  function place(node, left, top, width, height) {
    node.style.left = left + 'px';
    node.style.top = top + 'px';
    node.style.width = px(width);
    node.style.height = px(height);
  }

  function makeImage(fileName, className) {
    const img = document.createElement('img');
    img.className = className;
    img.alt = '';
    img.draggable = false;
    img.src = pictureUrl(fileName);
    return img;
  }

  // The page's background lies under every element, wherever its record
  // stands in the file; of several, the last one read is shown.
  function drawBackground(fileName) {
    const img = makeImage(fileName, 'background');
    img.dataset.kind = 'B';
    img.dataset.file = fileName;
    const earlier = stage.querySelector(':scope > img.background');
    if (earlier) earlier.remove();
    stage.prepend(img);
  }

  // The size the editor shows a picture element at (and writes at its next
  // save): its record's size raised to the smallest size of its kind.
  function shownSize(record) {
    const min = record.kind === 'V' ? MIN_DISH_PICTURE : MIN_PICTURE;
    return { w: Math.max(min.w, record.w), h: Math.max(min.h, record.h) };
  }

  // A picture element at its record's place: the box is (X, Y + 61, W, H);
  // the picture is drawn 5 pixels inside it, and a dish caption, when there
  // is one, takes the last 20 pixels above the bottom margin.
  // target: the hash a click opens, or null for a picture that opens nothing;
  // action: what a click does instead (ordering a dish, the order list).
  function drawPicture(record, target, caption, action) {
    const box = document.createElement(target ? 'a' : 'div');
    box.className = 'el picture';
    if (target) box.setAttribute('href', target);
    box.dataset.kind = record.kind;
    box.dataset.id = record.elementId;
    box.dataset.file = record.fileName;
    if (target) box.dataset.target = target;
    if (action) {
      box.classList.add('tappable');
      box.addEventListener('click', action);
    }
    const size = shownSize(record);
    record = Object.assign({}, record, size);
    place(box, record.x, record.y + BAND, record.w, record.h);

    const img = makeImage(record.fileName, 'pic');
    img.addEventListener('error', () => box.classList.add('missing'));
    box.appendChild(img);

    if (caption) {
      place(img, 5, 5, record.w - 10, record.h - 30);
      const line = document.createElement('div');
      line.className = 'caption';
      place(line, 5, 5 + Math.max(0, record.h - 30), record.w - 10, 20);
      line.appendChild(textSpan('name', caption.name));
      if (caption.price) line.appendChild(textSpan('price', caption.price));
      box.appendChild(line);
      box.dataset.name = caption.name;
      box.dataset.price = caption.price;
    } else {
      place(img, 5, 5, record.w - 10, record.h - 10);
    }
    stage.appendChild(box);
    return box;
  }

  function textSpan(className, text) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    return span;
  }

  // Caption of a dish picture: the trimmed name and, unless the price is
  // "0", the price with its unit ("12.5元/份").
  function dishCaption(item) {
    const price = item.price.trim() === '0' ? '' : (formatPrice(item.price) + '元/' + item.unit).trim();
    return { name: item.name.trim(), price };
  }

  // How many of a table's rows are shown: at most ten, and only as many as
  // fit into its inner height at a readable row height.
  function shownRows(height, count) {
    const fit = Math.floor((height - 10 + TABLE_ROW_GAP) / (TABLE_ROW_MIN + TABLE_ROW_GAP));
    return Math.min(MAX_TABLE_ROWS, count, Math.max(1, fit));
  }

  // A dish table: up to ten rows, each the dish's name at the left and its
  // price and unit at the right (a price of 0 is shown too). A tap on a row
  // orders its dish.
  function drawTable(record, catalogue) {
    const box = document.createElement('div');
    box.className = 'el table';
    box.dataset.kind = 'G';
    box.dataset.dishIds = record.dishIds.map(decode).join('');
    place(box, record.x, record.y + BAND, record.w, record.h);

    const rows = document.createElement('div');
    rows.className = 'rows';
    place(rows, 5, 5, record.w - 10, record.h - 10);
    for (const id of record.dishIds.slice(0, shownRows(record.h, record.dishIds.length))) {
      const item = catalogue.lookUp(id);
      const row = document.createElement('div');
      row.className = 'row';
      row.addEventListener('click', () => addToOrder(id));
      row.dataset.dishId = decode(id);
      row.dataset.name = item.name.trim();
      row.dataset.price = formatPrice(item.price) + '元/' + item.unit;
      row.appendChild(textSpan('name', item.name));
      row.appendChild(textSpan('price', row.dataset.price));
      rows.appendChild(row);
    }
    box.appendChild(rows);
    stage.appendChild(box);
  }

  function drawControls(buttons) {
    const bar = document.createElement('div');
    bar.className = 'controls';
    for (const b of buttons) {
      if (b.counter !== undefined) {
        const counter = textSpan('counter', b.counter);
        counter.dataset.nav = 'counter';
        bar.appendChild(counter);
        continue;
      }
      if (b.label !== undefined) {
        const label = textSpan('label', b.label);
        label.dataset.nav = b.nav;
        bar.appendChild(label);
        continue;
      }
      // A button opens a view (target) or does something on this one (action).
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = b.text;
      button.dataset.nav = b.nav;
      if (b.target) {
        button.dataset.target = b.target;
        button.addEventListener('click', () => go(b.target));
      } else if (b.action) {
        button.addEventListener('click', b.action);
      } else {
        button.disabled = true;
      }
      bar.appendChild(button);
    }
    stage.appendChild(bar);
  }

  function skipped(record, why) {
    console.warn('record left out (' + why + '):', record);
    stage.dataset.skipped = String(Number(stage.dataset.skipped || 0) + 1);
  }

  // ---------------------------------------------------------------------
  // Home levels

  // The level above `level`: the level holding the picture that opens it;
  // failing that, the back link of the level's own pictures; else the root.
  function parentLevel(records, level) {
    const opener = records.find((r) => r.kind === 'T' && r.elementId === level && r.screenId !== level);
    if (opener) return opener.screenId;
    const own = records.find((r) => r.kind === 'T' && r.screenId === level && r.backLink !== '00000');
    return own ? own.backLink : ROOT_LEVEL;
  }

  // Whether the view shows the common picture of that element id.
  function deviceButtonShown(elementId) {
    return !!stage.querySelector('.el[data-kind="C"][data-id="' + elementId + '"]');
  }

  function showLevel(level, files) {
    clearStage();
    const bytes = files.home;
    if (!bytes) return fail(FILES.home + ' 不存在');
    const records = splitLines(bytes).map(parseHomeRecord);

    for (const record of records) {
      // A level shows its own records and the common ones of every level;
      // on the root level the common elements are hidden.
      if (record.screenId !== level && record.kind !== 'C') continue;
      if (record.kind === 'B') {
        drawBackground(record.fileName);
        continue;
      }
      if (record.kind === 'C' && level === ROOT_LEVEL) continue;
      if (!hasCoordinates(record)) {
        skipped(record, 'coordinates');
        continue;
      }
      drawPicture(record, homeTarget(record, level, records), null);
    }

    // The control bar offers only what the device has no button for here.
    const buttons = [];
    if (level !== ROOT_LEVEL && !deviceButtonShown(HOME_UP)) {
      buttons.push({ nav: 'up', text: '上一级', target: '#level=' + parentLevel(records, level) });
    }
    buttons.push({ nav: 'order', text: '点菜', target: '#order' });
    drawControls(buttons);
    ready('level:' + level);
  }

  // Where a click on a home picture leads: the ordering entry opens the
  // ordering screen, any other picture the level named by its ElementId. Of
  // the common pictures, the device's two buttons lead to the root level and
  // one level up; other common pictures and the administrator entry on the
  // root level open nothing.
  function homeTarget(record, level, records) {
    if (record.kind === 'C') {
      if (record.elementId === HOME_TO_ROOT) return '#level=' + ROOT_LEVEL;
      if (record.elementId === HOME_UP) return '#level=' + parentLevel(records, level);
      return null;
    }
    if (level === ROOT_LEVEL && record.fileName.toLowerCase() === 'enter.png') return null;
    if (record.elementId === ORDERING_ENTRY) return '#order';
    return '#level=' + record.elementId;
  }

  // ---------------------------------------------------------------------
  // Ordering screen

  function showOrdering(wantedCategory, page, files) {
    clearStage();
    const bytes = files.ordering;
    const catalogue = catalogueOf(files);
    if (!bytes) return fail(FILES.ordering + ' 不存在');
    const records = splitLines(bytes).map(parseOrderingRecord)
      .filter((r) => r.screenId === ORDERING_SCREEN);
    const categories = catalogue.categories();
    const category = wantedCategory !== null ? wantedCategory : (categories.length ? categories[0].code : '');

    // A category has as many pages as its highest page number in the records
    // (a page asked for beyond them is shown empty, as the editor would).
    let pageCount = page;
    for (const r of records) {
      if (r.kind !== 'C' && r.category === category && /^\d+$/.test(r.pageNo)) {
        pageCount = Math.max(pageCount, parseInt(r.pageNo, 10));
      }
    }
    const pageNo = pad3(page);

    for (const record of records) {
      // A page shows its own records and the common pictures of every page.
      if (record.kind !== 'C' && !(record.category === category && record.pageNo === pageNo)) continue;
      if (record.kind === 'B') {
        drawBackground(record.fileName);
        continue;
      }
      if (!hasCoordinates(record)) {
        skipped(record, 'coordinates');
        continue;
      }
      if (record.kind === 'G') {
        drawTable(record, catalogue);
        continue;
      }
      // Only a "V" picture whose name is a catalogue id carries a caption,
      // and a tap on it orders that dish or set meal.
      let caption = null;
      let action = null;
      if (record.kind === 'V') {
        const code = dishCodeOf(record.fileNameBytes);
        const item = catalogue.lookUp(code);
        if (item.found) {
          caption = dishCaption(item);
          action = () => addToOrder(code);
        }
      } else if (record.kind === 'C' && record.elementId === ORDERING_ORDER_LIST) {
        action = () => openOrderList();
      }
      const target = record.kind === 'C' && record.elementId === ORDERING_TO_HOME
        ? '#level=' + orderingParent() : null;
      const box = drawPicture(record, target, caption, action);
      box.dataset.thumb = record.showThumb ? 'on' : 'off';
    }

    const stripScrolls = drawStrip(categories, category, catalogue);
    const controls = deviceButtonShown(ORDERING_TO_HOME) ? []
      : [{ nav: 'up', text: '返回', target: '#level=' + orderingParent() }];
    if (stripScrolls) {
      controls.push({ nav: 'strip-left', text: '←', action: () => scrollStrip(-1) },
        { nav: 'strip-right', text: '→', action: () => scrollStrip(1) });
    }
    drawControls(controls.concat([
      { nav: 'prev', text: '上一页', target: page > 1 ? orderTarget(category, page - 1) : null },
      { counter: page + '/' + pageCount },
      { nav: 'next', text: '下一页', target: page < pageCount ? orderTarget(category, page + 1) : null },
      { label: orderedText(), nav: 'ordered' },
    ]));
    lastCatalogue = catalogue;
    scrollStrip(0);
    if (orderListOpen) drawOrderList(catalogue);
    ready('order:' + category + '/' + page);
  }

  function orderTarget(category, page) {
    return '#order=' + encodeURIComponent(category) + '/' + page;
  }

  // The ordering screen returns to the level it was opened from (kept for
  // the tab, so that a reload on the ordering screen still knows it).
  function orderingParent() {
    return sessionStorage.getItem('qv-ordering-from') || ROOT_LEVEL;
  }

  // ---------------------------------------------------------------------
  // The guest's order: [{ id: [bytes of the dish or set-meal id], qty }] in
  // sessionStorage. Names, prices and units are taken from the catalogue
  // whenever the list is drawn.

  const ORDER_KEY = 'qv-order';
  let orderListOpen = false;
  let lastCatalogue = null;

  function readOrder() {
    try {
      const list = JSON.parse(sessionStorage.getItem(ORDER_KEY) || '[]');
      return Array.isArray(list) ? list.filter((e) => Array.isArray(e.id) && e.qty > 0) : [];
    } catch (error) {
      return [];
    }
  }

  function writeOrder(list) {
    sessionStorage.setItem(ORDER_KEY, JSON.stringify(list.filter((e) => e.qty > 0)));
    stage.dataset.ordered = String(list.reduce((n, e) => n + e.qty, 0));
  }

  function changeOrder(id, delta) {
    const list = readOrder();
    const key = Array.from(id);
    const entry = list.find((e) => sameBytes(e.id, key));
    if (entry) entry.qty += delta;
    else if (delta > 0) list.push({ id: key, qty: delta });
    writeOrder(list);
    const counter = stage.querySelector('[data-nav="ordered"]');
    if (counter) counter.textContent = orderedText();
    if (orderListOpen && lastCatalogue) drawOrderList(lastCatalogue);
  }

  function addToOrder(id) {
    changeOrder(id, 1);
  }

  function clearOrder() {
    writeOrder([]);
    changeOrder(new Uint8Array(), 0);
  }

  function orderedText() {
    return '已点 ' + readOrder().reduce((n, e) => n + e.qty, 0);
  }

  function priceValue(text) {
    const value = Number(text.trim());
    return Number.isFinite(value) ? value : 0;
  }

  function money(value) {
    return String(Number(value.toPrecision(15)));
  }

  function openOrderList() {
    orderListOpen = true;
    if (lastCatalogue) drawOrderList(lastCatalogue);
  }

  function closeOrderList() {
    orderListOpen = false;
    const panel = stage.querySelector('.order-list');
    if (panel) panel.remove();
  }

  // The order list over the ordering screen: one line per dish with its
  // price and unit, − quantity +, the line's amount; the total below.
  function drawOrderList(catalogue) {
    const earlier = stage.querySelector('.order-list');
    if (earlier) earlier.remove();
    const panel = document.createElement('div');
    panel.className = 'order-list';
    const title = textSpan('title', '已点菜品');
    panel.appendChild(title);
    const lines = document.createElement('div');
    lines.className = 'lines';
    let total = 0;
    for (const entry of readOrder()) {
      const id = new Uint8Array(entry.id);
      const item = catalogue.lookUp(id);
      const price = priceValue(item.price);
      total += price * entry.qty;
      const line = document.createElement('div');
      line.className = 'line';
      line.dataset.dishId = decode(id);
      line.appendChild(textSpan('name', item.name.trim()));
      line.appendChild(textSpan('price', formatPrice(item.price) + '元/' + item.unit.trim()));
      const minus = document.createElement('button');
      minus.type = 'button';
      minus.className = 'minus';
      minus.textContent = '−';
      minus.addEventListener('click', () => changeOrder(id, -1));
      const plus = document.createElement('button');
      plus.type = 'button';
      plus.className = 'plus';
      plus.textContent = '+';
      plus.addEventListener('click', () => changeOrder(id, 1));
      line.appendChild(minus);
      line.appendChild(textSpan('qty', String(entry.qty)));
      line.appendChild(plus);
      line.appendChild(textSpan('amount', money(price * entry.qty) + '元'));
      lines.appendChild(line);
    }
    if (!lines.children.length) lines.appendChild(textSpan('empty', '还没有点菜'));
    panel.appendChild(lines);
    const foot = document.createElement('div');
    foot.className = 'foot';
    const sum = textSpan('total', '合计 ' + money(total) + '元');
    sum.dataset.total = money(total);
    foot.appendChild(sum);
    for (const [cls, text, action] of [['clear', '清空', clearOrder], ['close', '返回点菜', closeOrderList]]) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = cls;
      button.textContent = text;
      button.addEventListener('click', action);
      foot.appendChild(button);
    }
    panel.appendChild(foot);
    stage.appendChild(panel);
  }

  // The category strip scrolls by whole tiles when it is wider than the
  // screen; how far is kept from one view to the next.
  const TILE = 60;
  let stripScroll = 0;

  function stripLimit() {
    return Math.max(0, stage.querySelectorAll('.strip-tile').length * TILE - STAGE_WIDTH);
  }

  // Moves the strip by `tiles` tiles (negative: back to the start) and
  // places its tiles; 0 just places them.
  function scrollStrip(tiles) {
    stripScroll = Math.min(stripLimit(), Math.max(0, stripScroll + tiles * TILE));
    for (const tile of stage.querySelectorAll('.strip-tile')) {
      tile.style.left = TILE * Number(tile.dataset.index) - stripScroll + 'px';
    }
    const left = stage.querySelector('[data-nav="strip-left"]');
    const right = stage.querySelector('[data-nav="strip-right"]');
    if (left) left.disabled = stripScroll === 0;
    if (right) right.disabled = stripScroll === stripLimit();
    stage.dataset.stripScroll = String(stripScroll);
  }

  // Category strip: one 60 x 60 tile per category along the top band, the
  // shown category's label in yellow. Drawn above the page's elements.
  // Returns whether the strip is wider than the screen.
  function drawStrip(categories, selected, catalogue) {
    let selectedShown = false;
    categories.forEach((entry, n) => {
      const tile = document.createElement('a');
      tile.className = 'strip-tile';
      tile.setAttribute('href', orderTarget(entry.code, 1));
      tile.dataset.kind = 'category';
      tile.dataset.code = entry.code;
      tile.dataset.index = String(n);
      tile.dataset.target = orderTarget(entry.code, 1);
      tile.title = entry.line;
      if (entry.code === selected && !selectedShown) {
        tile.classList.add('selected');
        selectedShown = true;
        // Keep the shown category's tile in sight.
        if (TILE * n < stripScroll) stripScroll = TILE * n;
        if (TILE * (n + 1) > stripScroll + STAGE_WIDTH) stripScroll = TILE * (n + 1) - STAGE_WIDTH;
      }
      tile.appendChild(makeImage(STRIP_TILE, 'tile'));
      const label = textSpan('label', entry.label);
      tile.appendChild(label);
      stage.appendChild(tile);
    });
    stage.dataset.categories = String(categories.length);
    stage.dataset.setMeals = catalogue.hasSetMeals ? 'yes' : 'no';
    return categories.length * TILE > STAGE_WIDTH;
  }

  // ---------------------------------------------------------------------
  // Views

  let renderToken = 0;
  // The files the shown view was drawn from; the poll compares against them.
  let shownFiles = null;

  function clearStage() {
    for (const node of Array.from(stage.children)) {
      if (!node.classList.contains('server-state')) node.remove();
    }
    delete stage.dataset.skipped;
    delete stage.dataset.categories;
    delete stage.dataset.setMeals;
    delete stage.dataset.stripScroll;
  }

  function ready(view) {
    stage.dataset.view = view;
    stage.dataset.state = 'ready';
  }

  function fail(message) {
    const box = textSpan('message', message);
    stage.appendChild(box);
    stage.dataset.state = 'error';
  }

  // Parses the hash into a view: { level } or { category, page }.
  function parseHash(hash) {
    let text;
    try {
      text = decodeURIComponent(hash.replace(/^#/, ''));
    } catch (error) {
      text = '';
    }
    let m = /^level=(\d{1,5})$/.exec(text);
    if (m) return { level: m[1].padStart(5, '0') };
    if (text === 'order') return { category: null, page: 1 };
    m = /^order=([^/]*)(?:\/(\d+))?$/.exec(text);
    if (m) return { category: m[1], page: Math.max(1, parseInt(m[2] || '1', 10)) };
    return { level: ROOT_LEVEL };
  }

  // Draws the view of the address from the given files.
  function draw(files) {
    shownFiles = files;
    const view = parseHash(location.hash);
    if (view.level !== undefined) {
      sessionStorage.setItem('qv-last-level', view.level);
      orderListOpen = false;
      showLevel(view.level, files);
    } else {
      showOrdering(view.category, view.page, files);
    }
  }

  // Reads the files and draws the view of the address.
  function render() {
    const token = ++renderToken;
    const view = parseHash(location.hash);
    // Remember the level the ordering screen was entered from, for its
    // hsy.png button and "返回".
    if (view.level === undefined && !location.hash.startsWith('#order=')) {
      sessionStorage.setItem('qv-ordering-from', sessionStorage.getItem('qv-last-level') || ROOT_LEVEL);
    }
    stage.dataset.state = 'loading';
    loadFiles().then((files) => {
      if (token !== renderToken) return;
      serverAnswered(true);
      draw(files);
    }).catch((error) => {
      if (token !== renderToken) return;
      if (error instanceof Offline) {
        serverAnswered(false);
        stage.dataset.state = shownFiles ? 'ready' : 'error';
        return;
      }
      console.error(error);
      clearStage();
      fail(String(error));
    });
  }

  // One line in a corner while the server does not answer.
  function serverAnswered(online) {
    stage.dataset.server = online ? 'online' : 'offline';
    let line = stage.querySelector('.server-state');
    if (online) {
      if (line) line.remove();
      return;
    }
    if (!line) {
      line = textSpan('server-state', '预览服务已停止，服务恢复后自动更新');
      stage.appendChild(line);
    }
  }

  // Every two seconds: read the files again and redraw the shown view when
  // any of them changed (or when the server is back after a pause).
  async function poll() {
    try {
      if (stage.dataset.state !== 'loading' && !document.hidden) {
        const token = renderToken;
        const files = await loadFiles();
        serverAnswered(true);
        if (token === renderToken && stage.dataset.state !== 'loading'
            && (!shownFiles || !sameFiles(files, shownFiles))) {
          ++renderToken;
          draw(files);
          stage.dataset.redraws = String(Number(stage.dataset.redraws || 0) + 1);
        }
      }
    } catch (error) {
      if (error instanceof Offline) serverAnswered(false);
      else console.error(error);
    }
    setTimeout(poll, POLL_MS);
  }

  // Opens a view; the same view again is drawn anew (files may have changed).
  function go(hash) {
    if (location.hash === hash) render();
    else location.hash = hash;
  }

  // Clicks on links to the current view would not change the hash.
  stage.addEventListener('click', (event) => {
    const link = event.target.closest('a[href^="#"]');
    if (link && link.getAttribute('href') === location.hash) {
      event.preventDefault();
      render();
    }
  });

  async function loadStyles() {
    // A stylesheet sent as text/html is refused by the link element; apply it
    // from its text instead.
    const bytes = await fetchBytes('menu.css');
    if (!bytes) return;
    const style = document.createElement('style');
    style.textContent = new TextDecoder('utf-8').decode(bytes);
    document.head.appendChild(style);
  }

  window.addEventListener('hashchange', render);
  stage.style.width = STAGE_WIDTH + 'px';
  stage.style.height = STAGE_HEIGHT + 'px';
  writeOrder(readOrder());
  loadStyles().catch(() => {}).finally(() => {
    render();
    setTimeout(poll, POLL_MS);
  });
})();
