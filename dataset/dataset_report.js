
(function () {
  'use strict';
  var pages = JSON.parse(document.getElementById('pages-data').textContent);
  var table = document.getElementById('pages');
  var tbody = table.tBodies[0];
  var filter = document.getElementById('filter');
  var shownCount = document.getElementById('shown');
  var more = document.getElementById('more');
  var headers = Array.prototype.slice.call(table.tHead.rows[0].cells);
  // Rows are made when first shown and only the first `limit` matching rows are in the
  // table, so that a dataset of many thousand pages opens and sorts at once.
  var step = 500, limit = step;
  function text(value) {
    if (value === null || value === undefined) return '';
    return typeof value === 'number' ? String(Math.round(value * 10000) / 10000) : value;
  }
  // Each row is one line high: a long name or error is cut short, whole in its title.
  function makeRow(page) {
    var tr = document.createElement('tr');
    headers.forEach(function (th) {
      var key = th.dataset.key, td = document.createElement('td');
      td.className = th.classList.contains('more') ? 'more' : '';
      if (key === 'image') {
        td.classList.add('name');
        var a = document.createElement('a');
        a.href = encodeURIComponent(page.page);
        a.textContent = page.image;
        td.title = page.image;
        td.appendChild(a);
      } else if (key === 'error') {
        td.classList.add('error');
        td.textContent = page.error;
        td.title = page.error || '';
      } else {
        td.textContent = text(page[key]);
      }
      tr.appendChild(td);
    });
    return tr;
  }
  var rows = pages.map(function (page) {
    return { tr: null, page: page, name: (page.image || '').toLowerCase() };
  });
  var sortKey = 'regionF1', ascending = true;
  // Text columns sort as text; in the figures' columns failed pages and figures that are
  // not numbers count as the worst.
  function value(row) {
    var v = row.page[sortKey];
    if (sortKey === 'image' || sortKey === 'error') return v || '';
    if (sortKey === 'position') return v;
    return row.page.error || v === null ? -Infinity : v;
  }
  function render() {
    var query = filter.value.toLowerCase();
    var fragment = document.createDocumentFragment(), matching = 0;
    for (var i = 0; i < rows.length; ++i) {
      if (query && rows[i].name.indexOf(query) < 0) continue;
      if (matching++ >= limit) continue;
      if (!rows[i].tr) rows[i].tr = makeRow(rows[i].page);
      fragment.appendChild(rows[i].tr);
    }
    tbody.replaceChildren(fragment);
    var shown = Math.min(matching, limit);
    shownCount.textContent = (shown < matching ? 'the first ' + shown + ' of ' : '') + matching +
        (query ? ' matching' : '') + ' of ' + rows.length + ' pages';
    more.hidden = shown >= matching;
    headers.forEach(function (th) {
      if (th.dataset.key === sortKey) th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
      else th.removeAttribute('aria-sort');
    });
  }
  function sortBy(key, up) {
    sortKey = key;
    ascending = up;
    var keyed = rows.map(function (row) { return { row: row, v: value(row) }; });
    keyed.sort(function (a, b) {
      if (a.v === b.v) return a.row.page.position - b.row.page.position;
      return (a.v < b.v ? -1 : 1) * (ascending ? 1 : -1);
    });
    rows = keyed.map(function (k) { return k.row; });
    limit = step;
    render();
  }
  headers.forEach(function (th) {
    th.addEventListener('click', function () {
      sortBy(th.dataset.key, th.dataset.key === sortKey ? !ascending : true);
    });
  });
  filter.addEventListener('input', function () { limit = step; render(); });
  var allColumns = document.getElementById('all-columns');
  allColumns.addEventListener('change', function () {
    table.classList.toggle('all', allColumns.checked);
  });
  more.addEventListener('click', function () { limit += step; render(); });
  sortBy(sortKey, true);
})();
