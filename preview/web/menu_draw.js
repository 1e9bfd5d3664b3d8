// Menu preview, drawing: elements, home levels, the ordering screen and its
// category strip.

'use strict';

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

  // In record order: each element lies above those of the records before
  // it, as on the device and in the editor (docs/pages.md).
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

// A category has as many pages as its highest page number in the records
// (a page asked for beyond them is shown empty, as the editor would).
function orderingPageCount(records, category, page) {
  let pageCount = page;
  for (const r of records) {
    if (r.kind !== 'C' && r.category === category && /^\d+$/.test(r.pageNo)) {
      pageCount = Math.max(pageCount, parseInt(r.pageNo, 10));
    }
  }
  return pageCount;
}

// A picture of the ordering screen. Only a "V" picture whose name is a
// catalogue id carries a caption, and a tap on it orders that dish or set
// meal; the common pictures 003 and 001 are the device's order-list and home
// buttons.
function drawOrderingPicture(record, catalogue) {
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

function showOrdering(wantedCategory, page, files) {
  clearStage();
  const bytes = files.ordering;
  const catalogue = catalogueOf(files);
  if (!bytes) return fail(FILES.ordering + ' 不存在');
  const records = splitLines(bytes).map(parseOrderingRecord)
    .filter((r) => r.screenId === ORDERING_SCREEN);
  const categories = catalogue.categories();
  const category = wantedCategory !== null ? wantedCategory : (categories.length ? categories[0].code : '');
  const pageCount = orderingPageCount(records, category, page);
  const pageNo = pad3(page);

  // In record order, as on a home level.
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
    if (record.kind === 'G') drawTable(record, catalogue);
    else drawOrderingPicture(record, catalogue);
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
    // The order list is the ydcp.png picture's to open; a screen without it
    // opens the list from the count.
    deviceButtonShown(ORDERING_ORDER_LIST) ? { label: orderedText(), nav: 'ordered' }
      : { nav: 'ordered', text: orderedText(), action: () => openOrderList() },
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
