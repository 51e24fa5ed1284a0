// The hashes that catalogues of verified dumps list: CRC-32, MD5 and SHA-1,
// by hash-wasm (the browser's crypto.subtle exists only in a secure
// context, not on http to a LAN address). A large range is hashed a piece
// at a time; on the page's own thread (where the browser allows no worker)
// with a turn of the event loop between pieces, so that the page is never
// held for long.
(function (root) {
    'use strict';

    // A few milliseconds of hashing a piece.
    const PieceBytes = 1 << 20;
    // A worker holds no page: there the pieces follow each other at once.
    const onPageThread = typeof document === 'object';
    const takeTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

    // { crc32, md5, sha1 } of `bytes` from `offset`, `length` bytes, in
    // lower-case hex, as the catalogues write them.
    async function hashRange(bytes, offset = 0, length = bytes.length - offset) {
        const hashers = await Promise.all([hashwasm.createCRC32(), hashwasm.createMD5(), hashwasm.createSHA1()]);
        hashers.forEach((hasher) => hasher.init());
        for (let at = offset; at < offset + length; at += PieceBytes) {
            const piece = bytes.subarray(at, Math.min(offset + length, at + PieceBytes));
            hashers.forEach((hasher) => hasher.update(piece));
            if (onPageThread && length > PieceBytes) {
                await takeTurn();
            }
        }
        const [crc32, md5, sha1] = hashers.map((hasher) => hasher.digest('hex'));
        return { crc32, md5, sha1 };
    }

    // The document d88info's --hash-values reads in place of hashing: for
    // each image, as named on its command line, the hashes of its ranges
    // ({ offset, length }).
    async function hashValuesDocument(images) {
        const entries = [];
        for (const { name, bytes, ranges } of images) {
            const hashed = [];
            for (const { offset, length } of ranges) {
                hashed.push({ offset, length, ...(await hashRange(bytes, offset, length)) });
            }
            entries.push({ name, ranges: hashed });
        }
        return JSON.stringify({ hashValues: 1, images: entries });
    }

    root.hashRange = hashRange;
    root.hashValuesDocument = hashValuesDocument;
})(this);
