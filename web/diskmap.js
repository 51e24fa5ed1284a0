// The map of one disk, drawn on a canvas from d88info's report: a column per
// track slot, a cell per sector record in the order the track stores them. A
// cell's colour is the state d88info found for that record (its problems at
// that place); the records of the files tolvcut cuts carry a dark frame.
// Pointing at a cell shows the record's fields as d88info lists them.
(function (root) {
    'use strict';

    const Cell = 10;         // pixels per cell, gap included
    const Gap = 1;
    const Left = 26;         // room for the record numbers
    const Top = 16;          // room for the slot numbers
    const TickEvery = 10;
    const MaxRows = 256;     // a damaged track may claim thousands of records

    // The record-level problem codes that give a cell its colour, strongest first;
    // any other problem at a record colours it as "other".
    const StateOfCode = [
        ['sector-status', 'error'],
        ['size-mismatch', 'size'],
        ['deleted-data', 'deleted'],
    ];
    const States = ['normal', 'deleted', 'error', 'size', 'other'];

    function recordKey(slot, record) {
        return slot + '/' + record;
    }

    function stateOf(codes) {
        if (codes === undefined || codes.length === 0) {
            return 'normal';
        }
        for (const [code, state] of StateOfCode) {
            if (codes.includes(code)) {
                return state;
            }
        }
        return 'other';
    }

    function hex(value) {
        return '0x' + Number(value).toString(16).toUpperCase().padStart(2, '0');
    }

    // The map's colours as the style sheet sets them, read once for all maps
    // (each read of a computed style may make the browser restyle the page).
    function mapColours() {
        const style = getComputedStyle(document.documentElement);
        const colour = (name) => style.getPropertyValue('--' + name).trim();
        return {
            ink: colour('ink-muted'),
            frame: colour('state-catalogued'),
            state: Object.fromEntries(States.map((state) => [state, colour('state-' + state)])),
        };
    }

    // disk: one disk of the report, its records listed; problems: Map
    // recordKey -> [problem]; catalogued: Map record offset -> file name; t:
    // the texts of the page's language; colours: from mapColours.
    function drawDiskMap(disk, problems, catalogued, t, colours, tooltip) {
        const figure = document.createElement('figure');
        figure.className = 'map';
        figure.dataset.testid = 'map';
        figure.dataset.disk = disk.index;

        const tracks = disk.tracks || [];
        const slots = tracks.reduce((most, track) => Math.max(most, track.slot + 1), 0);
        const rows = Math.min(MaxRows, tracks.reduce((most, track) => Math.max(most, track.sectors.length), 0));
        const caption = document.createElement('figcaption');
        caption.textContent = t.map;
        if (slots === 0 || rows === 0) {
            figure.append(caption);
            return figure;
        }

        const width = Left + slots * Cell;
        const height = Top + rows * Cell;
        const canvas = document.createElement('canvas');
        const scale = root.devicePixelRatio || 1;
        canvas.width = Math.ceil(width * scale);
        canvas.height = Math.ceil(height * scale);
        canvas.style.width = width + 'px';
        canvas.style.height = height + 'px';
        canvas.setAttribute('role', 'img');
        canvas.setAttribute('aria-label', t.map);
        const context = canvas.getContext('2d');
        context.scale(scale, scale);

        context.fillStyle = colours.ink;
        context.font = '9px sans-serif';
        context.textBaseline = 'top';
        for (let slot = 0; slot < slots; slot += TickEvery) {
            context.fillText(String(slot), Left + slot * Cell, 2);
        }
        context.textBaseline = 'middle';
        context.textAlign = 'right';
        for (let row = 0; row < rows; row += 4) {
            context.fillText(String(row), Left - 4, Top + row * Cell + Cell / 2);
        }

        // One path per colour, filled once: far fewer drawing calls than a
        // fill per cell on a disk of thousands of records.
        const cells = Object.fromEntries(States.map((state) => [state, new Path2D()]));
        const frames = new Path2D();
        const bySlot = new Map();
        for (const track of tracks) {
            bySlot.set(track.slot, track);
            const shown = Math.min(rows, track.sectors.length);
            for (let record = 0; record < shown; ++record) {
                const codes = (problems.get(recordKey(track.slot, record)) || []).map((problem) => problem.code);
                const x = Left + track.slot * Cell;
                const y = Top + record * Cell;
                cells[stateOf(codes)].rect(x, y, Cell - Gap, Cell - Gap);
                if (catalogued.has(track.sectors[record].offset)) {
                    frames.rect(x + 1, y + 1, Cell - Gap - 2, Cell - Gap - 2);
                }
            }
        }
        for (const state of States) {
            context.fillStyle = colours.state[state];
            context.fill(cells[state]);
        }
        context.strokeStyle = colours.frame;
        context.lineWidth = 2;
        context.stroke(frames);

        const sectorAt = (event) => {
            const box = canvas.getBoundingClientRect();
            const slot = Math.floor((event.clientX - box.left - Left) / Cell);
            const record = Math.floor((event.clientY - box.top - Top) / Cell);
            const track = bySlot.get(slot);
            if (track === undefined || record < 0 || record >= Math.min(rows, track.sectors.length)) {
                return null;
            }
            return { slot, record, sector: track.sectors[record] };
        };
        canvas.addEventListener('pointermove', (event) => {
            const hit = sectorAt(event);
            if (hit === null) {
                tooltip.hidden = true;
                return;
            }
            const { slot, record, sector } = hit;
            const key = recordKey(slot, record);
            const lines = [
                t.sectorSlot(slot, record),
                `C ${sector.c}  H ${sector.h}  R ${sector.r}  N ${sector.n}`,
                `${t.sectorStatus} ${hex(sector.status)}`,
                `${t.sectorSize} ${t.bytes(sector.size)}`,
                `${t.sectorOffset} ${hex(sector.offset)} (${sector.offset})`,
            ];
            if (catalogued.has(sector.offset)) {
                lines.push(t.sectorFile(catalogued.get(sector.offset)));
            }
            for (const problem of problems.get(key) || []) {
                lines.push(`${problem.code}: ${problem.message}`);
            }
            tooltip.textContent = lines.join('\n');
            tooltip.hidden = false;
            tooltip.style.left = event.pageX + 14 + 'px';
            tooltip.style.top = event.pageY + 14 + 'px';
        });
        canvas.addEventListener('pointerleave', () => {
            tooltip.hidden = true;
        });

        const scroller = document.createElement('div');
        scroller.className = 'map-scroll';
        scroller.append(canvas);
        figure.append(caption, scroller);
        return figure;
    }

    // The legend, its swatches in the map's colours.
    function mapLegend(t) {
        const list = document.createElement('ul');
        list.className = 'legend';
        const entries = [
            ['normal', t.legendNormal], ['deleted', t.legendDeleted], ['error', t.legendError],
            ['size', t.legendSize], ['other', t.legendOther], ['catalogued', t.legendCatalogued],
        ];
        for (const [state, label] of entries) {
            const item = document.createElement('li');
            const swatch = document.createElement('span');
            swatch.className = 'swatch swatch-' + state;
            item.append(swatch, label);
            list.append(item);
        }
        return list;
    }

    root.DiskMapGeometry = { Left, Top, Cell };
    root.drawDiskMap = drawDiskMap;
    root.mapColours = mapColours;
    root.mapLegend = mapLegend;
    root.recordKey = recordKey;
    root.hex = hex;
})(this);
