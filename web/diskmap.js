// The map of one disk, drawn on a canvas from d88info's report: a column per
// track slot, a cell per sector record in the order the track stores them. A
// cell's colour is the state d88info found for that record (its problems at
// that place), and each state but the normal one has a mark of its own in
// the cell, so that the states differ by more than their hue; the records of
// the files tolvcut cuts carry a dark frame.
// The map takes focus: the arrow keys move a cursor over the records, and
// Enter, a click or a tap shows the record (records.js). Pointing with a
// mouse shows the record's fields in a tooltip.
(function (root) {
    'use strict';

    const Cell = 10;         // pixels per cell, gap included
    const Gap = 1;
    const Left = 26;         // room for the record numbers
    const Top = 16;          // room for the slot numbers
    const TickEvery = 10;
    const MaxRows = 256;     // a damaged track may claim thousands of records
    // Zoomed, a cell is 27 pixels a side (30 with its gap): a finger's target
    // is 24 or more.
    const Zoomed = 3;

    // The record-level problem codes that give a cell its colour, strongest first;
    // any other problem at a record colours it as "other".
    const StateOfCode = [
        ['sector-status', 'error'],
        ['size-mismatch', 'size'],
        ['deleted-data', 'deleted'],
    ];
    const States = ['normal', 'deleted', 'error', 'size', 'other'];

    // Each state's mark, in the panel's colour over the cell's, within the
    // 5 × 5 pixels the frame leaves inside a cell: a cross, a slash, a bar,
    // a dot. Lines are stroked, boxes filled.
    const MarkLine = 1.5;
    const StateMarks = {
        error: { lines: [[2, 2, 7, 7], [7, 2, 2, 7]] },
        deleted: { lines: [[2, 7, 7, 2]] },
        size: { boxes: [[2, 3.5, 5, 2]] },
        other: { boxes: [[3, 3, 3, 3]] },
    };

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
            mark: colour('state-mark'),
            state: Object.fromEntries(States.map((state) => [state, colour('state-' + state)])),
        };
    }

    // `zoom` times the size on screen, drawn at that resolution.
    function paint(canvas, tracks, slots, rows, problems, catalogued, colours, zoom = 1) {
        const width = Left + slots * Cell;
        const height = Top + rows * Cell;
        const scale = (root.devicePixelRatio || 1) * zoom;
        canvas.width = Math.ceil(width * scale);
        canvas.height = Math.ceil(height * scale);
        canvas.style.width = width * zoom + 'px';
        canvas.style.height = height * zoom + 'px';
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

        const cells = [];
        for (const track of tracks) {
            const shown = Math.min(rows, track.sectors.length);
            for (let record = 0; record < shown; ++record) {
                const codes = (problems.get(recordKey(track.slot, record)) || []).map((problem) => problem.code);
                cells.push({
                    x: Left + track.slot * Cell, y: Top + record * Cell, state: stateOf(codes),
                    catalogued: catalogued.has(track.sectors[record].offset),
                });
            }
        }
        paintCells(context, cells, colours);
    }

    // cells: [{ x, y, state, catalogued }]. One path per colour and one for
    // each kind of stroke, each drawn once: far fewer drawing calls than a
    // fill per cell on a disk of thousands of records.
    function paintCells(context, cells, colours) {
        const fills = Object.fromEntries(States.map((state) => [state, new Path2D()]));
        const markLines = new Path2D();
        const markBoxes = new Path2D();
        const frames = new Path2D();
        for (const { x, y, state, catalogued } of cells) {
            fills[state].rect(x, y, Cell - Gap, Cell - Gap);
            const mark = StateMarks[state] || {};
            for (const [x0, y0, x1, y1] of mark.lines || []) {
                markLines.moveTo(x + x0, y + y0);
                markLines.lineTo(x + x1, y + y1);
            }
            for (const [bx, by, width, height] of mark.boxes || []) {
                markBoxes.rect(x + bx, y + by, width, height);
            }
            if (catalogued) {
                frames.rect(x + 1, y + 1, Cell - Gap - 2, Cell - Gap - 2);
            }
        }
        for (const state of States) {
            context.fillStyle = colours.state[state];
            context.fill(fills[state]);
        }
        context.fillStyle = colours.mark;
        context.fill(markBoxes);
        context.strokeStyle = colours.mark;
        context.lineWidth = MarkLine;
        context.stroke(markLines);
        context.strokeStyle = colours.frame;
        context.lineWidth = 2;
        context.stroke(frames);
    }

    // A legend's swatch: one cell of `state`, drawn as the map draws it,
    // `scale` times as large.
    function swatch(state, catalogued, colours, scale) {
        const canvas = document.createElement('canvas');
        const size = (Cell - Gap) * scale;
        const ratio = root.devicePixelRatio || 1;
        canvas.width = Math.ceil(size * ratio);
        canvas.height = Math.ceil(size * ratio);
        canvas.style.width = size + 'px';
        canvas.style.height = size + 'px';
        canvas.className = 'swatch';
        canvas.dataset.state = state + (catalogued ? ' catalogued' : '');
        const context = canvas.getContext('2d');
        context.scale(scale * ratio, scale * ratio);
        paintCells(context, [{ x: 0, y: 0, state, catalogued }], colours);
        return canvas;
    }

    // The lines that describe one record, as the tooltip and the details show them.
    function recordLines(hit, problems, catalogued, t, language) {
        const { slot, record, sector } = hit;
        const lines = [
            t.sectorSlot(slot, record),
            `C ${sector.c}  H ${sector.h}  R ${sector.r}  N ${sector.n}`,
            `${t.sectorStatus} ${hex(sector.status)}`,
            `${t.sectorDensity} ${hex(sector.density)}` + (sector.densityName ? ` (${sector.densityName})` : ''),
            `${t.sectorSize} ${t.bytes(sector.size)}`,
            `${t.sectorOffset} ${hex(sector.offset)} (${sector.offset})`,
        ];
        if (catalogued.has(sector.offset)) {
            lines.push(t.sectorFile(catalogued.get(sector.offset)));
        }
        // By the one rule for damage, as d88info names a file's records.
        const { faults, marked } = recordFaults(sector, t);
        if (faults.length > 0) {
            lines.push(t.recordDamaged([t.damagedRecord(slot, sector.r, faults)]));
        }
        if (marked) {
            lines.push(t.recordMarked);
        }
        for (const problem of problems.get(recordKey(slot, record)) || []) {
            lines.push(`${problem.code}: ${problemText(problem, language)}`);
        }
        return lines;
    }

    // disk: one disk of the report, its records listed; view: { problems: Map
    // recordKey -> [problem], catalogued: Map record offset -> file name, t,
    // language, colours (from mapColours), tooltip, show(hit): shows a record }.
    function drawDiskMap(disk, view) {
        const { problems, catalogued, t, tooltip } = view;
        const figure = document.createElement('figure');
        figure.className = 'map';
        figure.dataset.testid = 'map';
        figure.dataset.disk = disk.index;

        const tracks = disk.tracks || [];
        const slots = tracks.reduce((most, track) => Math.max(most, track.slot + 1), 0);
        const rows = Math.min(MaxRows, tracks.reduce((most, track) => Math.max(most, track.sectors.length), 0));
        const caption = document.createElement('figcaption');
        caption.id = `map-${view.idPrefix}-${disk.index}`;
        caption.textContent = t.map(disk.index, slots);
        figure.append(caption);
        if (slots === 0 || rows === 0) {
            const none = document.createElement('p');
            none.className = 'quiet';
            none.textContent = t.noRecords;
            figure.append(none);
            return figure;
        }

        const canvas = document.createElement('canvas');
        paint(canvas, tracks, slots, rows, problems, catalogued, view.colours);
        canvas.tabIndex = 0;
        canvas.setAttribute('role', 'application');
        canvas.setAttribute('aria-roledescription', 'map');
        canvas.setAttribute('aria-labelledby', caption.id);
        const help = document.createElement('p');
        help.className = 'map-help quiet';
        help.id = caption.id + '-help';
        help.textContent = t.mapHelp;
        canvas.setAttribute('aria-describedby', help.id);

        const bySlot = new Map(tracks.map((track) => [track.slot, track]));
        const recordsAt = (slot) => {
            const track = bySlot.get(slot);
            return track === undefined ? 0 : Math.min(rows, track.sectors.length);
        };
        const hitAt = (slot, record) => (record >= 0 && record < recordsAt(slot)
            ? { slot, record, sector: bySlot.get(slot).sectors[record] } : null);

        // The cursor: a box over the canvas, and a line saying where it is.
        const cursor = document.createElement('div');
        cursor.className = 'map-cursor';
        cursor.hidden = true;
        const where = document.createElement('p');
        where.className = 'map-where';
        where.setAttribute('aria-live', 'polite');
        let at = null;
        let zoom = 1;
        const place = (hit) => {
            at = hit;
            cursor.hidden = false;
            cursor.style.left = (Left + hit.slot * Cell) * zoom - 1 + 'px';
            cursor.style.top = (Top + hit.record * Cell) * zoom - 1 + 'px';
            cursor.style.width = (Cell - Gap) * zoom + 'px';
            cursor.style.height = (Cell - Gap) * zoom + 'px';
            where.textContent = recordLines(hit, problems, catalogued, t, view.language).slice(0, 3).join(' · ');
        };
        const first = () => hitAt(tracks.find((track) => recordsAt(track.slot) > 0).slot, 0);

        canvas.addEventListener('focus', () => place(at || first()));
        canvas.addEventListener('keydown', (event) => {
            const current = at || first();
            let { slot, record } = current;
            const usedSlots = tracks.filter((track) => recordsAt(track.slot) > 0).map((track) => track.slot);
            const step = (direction) => {
                const i = usedSlots.indexOf(slot) + direction;
                return usedSlots[Math.max(0, Math.min(usedSlots.length - 1, i))];
            };
            switch (event.key) {
                case 'ArrowLeft': slot = step(-1); break;
                case 'ArrowRight': slot = step(1); break;
                case 'ArrowUp': record -= 1; break;
                case 'ArrowDown': record += 1; break;
                case 'Home': record = 0; break;
                case 'End': record = recordsAt(slot) - 1; break;
                case 'Enter':
                case ' ':
                    event.preventDefault();
                    view.show(current);
                    return;
                default:
                    return;
            }
            event.preventDefault();
            record = Math.max(0, Math.min(recordsAt(slot) - 1, record));
            place(hitAt(slot, record));
            cursor.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        });

        const hitOf = (event) => {
            const box = canvas.getBoundingClientRect();
            return hitAt(Math.floor(((event.clientX - box.left) / zoom - Left) / Cell),
                Math.floor(((event.clientY - box.top) / zoom - Top) / Cell));
        };
        // A click or a tap: the cursor goes there and the record shows.
        canvas.addEventListener('click', (event) => {
            const hit = hitOf(event);
            if (hit !== null) {
                canvas.focus({ preventScroll: true });
                place(hit);
                view.show(hit);
            }
        });
        canvas.addEventListener('pointermove', (event) => {
            const hit = event.pointerType === 'mouse' ? hitOf(event) : null;
            if (hit === null) {
                tooltip.hidden = true;
                return;
            }
            tooltip.textContent = recordLines(hit, problems, catalogued, t, view.language).join('\n');
            tooltip.hidden = false;
            tooltip.style.left = Math.min(event.pageX + 14, document.documentElement.clientWidth - 220) + 'px';
            tooltip.style.top = event.pageY + 14 + 'px';
        });
        canvas.addEventListener('pointerleave', () => {
            tooltip.hidden = true;
        });

        const stage = document.createElement('div');
        stage.className = 'map-stage';
        stage.append(canvas, cursor);
        const scroller = document.createElement('div');
        scroller.className = 'map-scroll';
        scroller.append(stage);
        // Larger cells for a finger: the map drawn anew at Zoomed times its size.
        const zoomButton = document.createElement('button');
        zoomButton.type = 'button';
        zoomButton.className = 'secondary small map-zoom';
        zoomButton.dataset.testid = 'map-zoom';
        zoomButton.textContent = t.mapZoom;
        zoomButton.setAttribute('aria-pressed', 'false');
        zoomButton.addEventListener('click', () => {
            zoom = zoom === 1 ? Zoomed : 1;
            zoomButton.setAttribute('aria-pressed', String(zoom !== 1));
            paint(canvas, tracks, slots, rows, problems, catalogued, view.colours, zoom);
            if (at !== null) {
                place(at);
            }
        });
        figure.append(help, zoomButton, scroller, where);
        return figure;
    }

    // The legend, its swatches drawn as the map draws its cells.
    const SwatchScale = 1.4;
    function mapLegend(t, colours) {
        const list = document.createElement('ul');
        list.className = 'legend';
        list.dataset.testid = 'legend';
        const entries = [
            ['normal', false, t.legendNormal], ['deleted', false, t.legendDeleted], ['error', false, t.legendError],
            ['size', false, t.legendSize], ['other', false, t.legendOther], ['normal', true, t.legendCatalogued],
        ];
        for (const [state, catalogued, label] of entries) {
            const item = document.createElement('li');
            const mark = swatch(state, catalogued, colours, SwatchScale);
            mark.setAttribute('aria-hidden', 'true');
            item.append(mark, label);
            list.append(item);
        }
        return list;
    }

    root.DiskMapGeometry = { Left, Top, Cell };
    root.drawDiskMap = drawDiskMap;
    root.recordLines = recordLines;
    root.mapColours = mapColours;
    root.mapLegend = mapLegend;
    root.recordKey = recordKey;
    root.hex = hex;
})(this);
