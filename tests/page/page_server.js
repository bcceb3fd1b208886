module.exports = { tests: [] };
