'use strict';
// The backend peer's document search and saved search views (schema in search.graphql).
//
// Scenario data ("data"): "searchDocuments" (documents in the server's form), "searchTypes"
// (complete document types: the catalogue of suggestions, documentTypesByIds and the views),
// "libraries" (drive id to {lib, site}: what a view's drives answer), "searchViews" (views as
// stored: {id, owner, connection, name, isPrivate, favoriteOf, input}), "rawViews" (records
// answered as they stand, after the stored ones).
// Scenario keys: "searchDelays" (milliseconds per search request, in order: answers come back
// out of order), "searchShrink" ({"after": N, "keep": M}: from the (N+1)-th search request on
// only the first M matches exist, so the total changes between pages), "refuse" (root field to
// the list of call numbers, counted from 1 since the scenario was set, that answer an error),
// "indexing" (drive ids still being indexed), "mayPublish" (the public-view check, default true).
// A view belongs to the connection that stored it (the CORVANTACONNECTION and CORVANTAHOST
// headers) and to its owner (the MAPPED header); private views reach their owner only.

const { GraphQLError } = require('graphql');

function createSearch({ scenario, data, completeType, extraDocuments }) {
  let stored = null; // views: null until the first use takes the scenario's or the demo's
  let nextId = 1000;
  let counted = null;
  let counts = {};
  let searchRequests = 0;

  const connectionOf = (ctx) => {
    const h = ctx.headers;
    return (h.corvantaconnection || '') + (h.corvantahost ? `|${h.corvantahost}` : '');
  };
  const userOf = (ctx) => ctx.headers.mapped || '';
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  // Counts the calls of a root field since the scenario was set; refuses the listed ones.
  function call(field) {
    const s = scenario();
    if (counted !== s) {
      counted = s;
      counts = {};
      searchRequests = 0;
    }
    counts[field] = (counts[field] || 0) + 1;
    const refused = (s.refuse || {})[field] || [];
    if (refused.includes(counts[field])) throw new GraphQLError(`${field} refused`);
    return counts[field];
  }

  const documents = () => {
    const extra = extraDocuments ? extraDocuments() : [];
    return extra.length ? data('searchDocuments', []).concat(extra) : data('searchDocuments', []);
  };
  const types = () => data('searchTypes', []).map(completeType);
  const fields = () => {
    const out = new Map();
    for (const t of types()) for (const p of t.customFieldDocumentTypes || []) {
      if (p.customField && p.customField.customFieldId !== undefined) out.set(Number(p.customField.customFieldId), p.customField);
    }
    return out;
  };
  const views = () => {
    if (stored === null) stored = JSON.parse(JSON.stringify(data('searchViews', [])));
    return stored;
  };

  // ---- matching --------------------------------------------------------------------------
  const lower = (v) => String(v === null || v === undefined ? '' : v).toLowerCase();
  const valuesOf = (doc) => (doc.customFieldValues || []).map((v) => v.value).filter((v) => v !== null && v !== undefined);
  const valueOf = (doc, fieldId) => {
    const found = (doc.customFieldValues || []).find((v) => String(v.customFieldId) === String(fieldId) ||
      (v.customField && String(v.customField.customFieldId) === String(fieldId)));
    return found ? found.value : undefined;
  };
  function textMatches(doc, text, category) {
    if (text === '*' || text === '') return category !== 3 || doc.isFolder === true;
    const t = lower(text);
    const name = lower(doc.documentName).includes(t);
    const values = valuesOf(doc).some((v) => lower(v).includes(t));
    switch (category) {
      case 1: return values; // tags
      case 2: return !doc.isFolder && name; // files
      case 3: return doc.isFolder === true && name; // folders
      case 4: return lower(doc.content || doc.documentName).includes(t); // content
      default: return name || values || lower(doc.documentType && doc.documentType.name).includes(t);
    }
  }
  function tagMatches(doc, tag) {
    const wanted = String(tag).split(',').filter((x) => x);
    return valuesOf(doc).some((v) => v === tag || wanted.every((w) => String(v).split(',').includes(w)));
  }
  // Dates and date-times compare as their twelve digits, numbers as numbers, texts as texts.
  function comparable(value, kind) {
    if (value === undefined || value === null) return null;
    if (kind === 4 || kind === 5 || kind === 6) {
      const digits = String(value).replace(/\D/g, '');
      return (digits + '000000000000').slice(0, 12);
    }
    if (kind === 2 || kind === 3) return Number(String(value).replace(',', '.'));
    return String(value);
  }
  function rowMatches(doc, row, fieldKinds) {
    const kind = fieldKinds.get(Number(row.keyName));
    const v = comparable(valueOf(doc, row.keyName), kind);
    const a = comparable(row.value1, kind);
    const b = comparable(row.value2, kind);
    switch (row.filterOperator) {
      case 0: return v !== null && v > a;
      case 1: return v !== null && (kind === 7 || kind === undefined || kind === 0 ? lower(v) === lower(a) : v === a);
      case 2: return v !== null && v < a;
      case 3: return v !== null && lower(v).includes(lower(a));
      case 4: return v !== null && v >= a && v <= b;
      case 5: return v === null || lower(v) !== lower(a);
      case 6: return v === null || !lower(v).includes(lower(a));
      default: return true;
    }
  }
  function filtersMatch(doc, rows, fieldKinds) {
    let result = true;
    rows.forEach((row, i) => {
      const r = rowMatches(doc, row, fieldKinds);
      result = i === 0 ? r : row.combineOperator === 0 ? result || r : result && r;
    });
    return result;
  }
  function sortValue(doc, key, fieldKinds) {
    switch (key) {
      case 'DocumentName': return lower(doc.documentName);
      case 'FileModified': return doc.fileModified || '';
      case 'FileCreated': return doc.fileCreated || '';
      case 'TagsEdited': return doc.tagsLastEditedDateTime || '';
      case 'TagsModifiedBy': return lower(doc.tagLastEditedByUser);
      case 'LastChange': return doc.lastModified || '';
      default: {
        const v = comparable(valueOf(doc, key), fieldKinds.get(Number(key)));
        return v === null ? '' : v;
      }
    }
  }

  function kindsOfFields() {
    const kinds = new Map();
    for (const [id, f] of fields()) kinds.set(id, f.customFieldTypeENumber);
    for (const doc of documents()) for (const v of doc.customFieldValues || []) {
      if (v.customField && !kinds.has(Number(v.customField.customFieldId))) {
        kinds.set(Number(v.customField.customFieldId), v.customField.customFieldTypeENumber);
      }
    }
    return kinds;
  }

  function inLibraries(doc, docLibGuids, tenantIds) {
    if (docLibGuids.includes(doc.documentLibraryGuid)) return true;
    const tenant = doc.documentLibrary && doc.documentLibrary.tenantId;
    return !!(tenantIds && tenant && tenantIds.includes(tenant));
  }

  // ---- answers of views ------------------------------------------------------------------
  function libraryRecord(id) {
    const known = data('libraries', {})[id];
    if (known) return known;
    return { lib: { id, webUrl: '', name: id, description: null }, site: { id: '', webUrl: '', displayName: '', description: null } };
  }
  function viewAnswer(view, user) {
    const input = view.input || {};
    const catalogue = types();
    const fieldCatalogue = fields();
    return {
      id: view.id, name: view.name, editable: view.owner === user, isPrivate: !!view.isPrivate,
      isFavorite: (view.favoriteOf || []).includes(user),
      selectedDrives: (input.selectedDriveIds || []).map(libraryRecord),
      selectedDocumentTypes: (input.selectedDocumentTypesIds || [])
        .map((id) => catalogue.find((t) => Number(t.documentTypeId) === Number(id))).filter((t) => t),
      selectedAddtionalCustomFields: (input.selectedAdditionalTagsIds || [])
        .map((id) => fieldCatalogue.get(Number(id))).filter((f) => f),
      selectedTagsJsonText: input.selectedTagsJsonText || '[]',
      filterOperationsJsonText: input.filterOperationsJsonText || '[]',
      orderOperationsJsonText: input.orderOperationsJsonText || '[]',
      tableSortOperationJsonText: input.tableSortOperationJsonText === undefined ? null : input.tableSortOperationJsonText,
    };
  }
  function visible(view, ctx) {
    return view.connection === connectionOf(ctx) && (view.owner === userOf(ctx) || !view.isPrivate);
  }

  const resolvers = {
    searchResultsV2Elastic: async (args, ctx) => {
      call('searchResultsV2Elastic');
      searchRequests += 1;
      const s = scenario();
      const delay = (s.searchDelays || [])[searchRequests - 1];
      if (delay) await sleep(delay);
      const kinds = kindsOfFields();
      let hits = documents().filter((doc) => (args.includeTaskItems || !doc.isTaskBoardItem) &&
        inLibraries(doc, args.docLibGuids, args.tenantIds) &&
        textMatches(doc, args.searchText, args.searchType || 0) &&
        args.tags.every((t) => tagMatches(doc, t)) &&
        (args.documentType.length === 0 || (doc.documentType && args.documentType.includes(doc.documentType.name))) &&
        (!args.myActivities || doc.tagLastEditedByUserUPN === userOf(ctx)) &&
        filtersMatch(doc, args.filterOperations || [], kinds));
      const shrink = s.searchShrink;
      if (shrink && searchRequests > shrink.after) hits = hits.slice(0, shrink.keep);
      const order = args.sortInfo || [];
      if (order.length) {
        hits = hits.map((doc, i) => ({ doc, i })).sort((x, y) => {
          for (const key of order) {
            const a = sortValue(x.doc, key.keyName, kinds);
            const b = sortValue(y.doc, key.keyName, kinds);
            if (a < b) return key.desc ? 1 : -1;
            if (a > b) return key.desc ? -1 : 1;
          }
          return x.i - y.i;
        }).map((e) => e.doc);
      }
      const size = args.pageSize === null || args.pageSize === undefined ? 60 : args.pageSize;
      const index = args.pageIndex || 0;
      return { documents: hits.slice(index * size, index * size + size), totalItemsCount: hits.length, pageSize: size, pageIndex: index };
    },
    searchDocumentTypeSuggestions: ({ docLibGuids, searchText }) => {
      call('searchDocumentTypeSuggestions');
      const t = lower(searchText);
      const used = new Set(documents().filter((d) => docLibGuids.includes(d.documentLibraryGuid) &&
        (!t || textMatches(d, searchText, 0)) && d.documentType).map((d) => Number(d.documentType.documentTypeId)));
      return types().filter((type) => used.has(Number(type.documentTypeId)) || (t && lower(type.name).includes(t)));
    },
    searchCustomFieldSuggestions: ({ docLibGuids, documentTypes, searchText, tags }) => {
      call('searchCustomFieldSuggestions');
      const t = lower(searchText);
      const seen = new Map();
      for (const doc of documents()) {
        if (!docLibGuids.includes(doc.documentLibraryGuid)) continue;
        if (documentTypes.length && !(doc.documentType && documentTypes.includes(doc.documentType.name))) continue;
        for (const v of doc.customFieldValues || []) {
          if (v.value === null || v.value === undefined || !v.customField) continue;
          if (t && !lower(v.value).includes(t)) continue;
          if (tags.includes(v.value)) continue;
          const key = `${v.customField.customFieldId}\n${v.value}`;
          if (!seen.has(key)) seen.set(key, { value: v.value, customField: v.customField });
        }
        if (seen.size >= 25) break;
      }
      return [...seen.values()];
    },
    indexingStatusByDriveIds: ({ driveIds }) => {
      call('indexingStatusByDriveIds');
      const s = scenario();
      const indexing = typeof s.indexing === 'function' ? s.indexing() : (s.indexing || []);
      return { driveIds: driveIds.filter((d) => indexing.includes(d)) };
    },
    documentTypesByIds: ({ documentTypeIds }) => {
      call('documentTypesByIds');
      const wanted = documentTypeIds.map(Number);
      return types().filter((t) => wanted.includes(Number(t.documentTypeId)));
    },
    searchViews: (_, ctx) => {
      call('searchViews');
      const user = userOf(ctx);
      return views().filter((v) => visible(v, ctx)).map((v) => viewAnswer(v, user))
        .concat(data('rawViews', []));
    },
    checkIfUserIsAllowedToCreatePublicView: () => {
      call('checkIfUserIsAllowedToCreatePublicView');
      return scenario().mayPublish !== false;
    },
    createOrUpdateSearchView: ({ input }, ctx) => {
      call('createOrUpdateSearchView');
      const user = userOf(ctx);
      let view;
      if (Number(input.id) === 0) {
        nextId += 1;
        view = { id: nextId, owner: user, connection: connectionOf(ctx), favoriteOf: [] };
        views().push(view);
      } else {
        view = views().find((v) => v.id === Number(input.id) && visible(v, ctx));
        if (!view) throw new GraphQLError(`no search view ${input.id}`);
        if (view.owner !== user) throw new GraphQLError('only the owner may change the view');
      }
      view.name = input.name;
      view.isPrivate = input.isPrivate;
      view.input = { ...input };
      return viewAnswer(view, user);
    },
    setSearchViewFavourite: ({ searchViewId }, ctx) => {
      call('setSearchViewFavourite');
      const user = userOf(ctx);
      const view = views().find((v) => v.id === Number(searchViewId) && visible(v, ctx));
      if (!view) throw new GraphQLError(`no search view ${searchViewId}`);
      view.favoriteOf = view.favoriteOf || [];
      if (view.favoriteOf.includes(user)) view.favoriteOf = view.favoriteOf.filter((u) => u !== user);
      else view.favoriteOf.push(user);
      return viewAnswer(view, user);
    },
    deleteSearchView: ({ searchViewId }, ctx) => {
      call('deleteSearchView');
      const list = views();
      const at = list.findIndex((v) => v.id === Number(searchViewId) && visible(v, ctx));
      if (at < 0) throw new GraphQLError(`no search view ${searchViewId}`);
      if (list[at].owner !== userOf(ctx)) throw new GraphQLError('only the owner may delete the view');
      list.splice(at, 1);
      return true;
    },
  };

  return {
    resolvers,
    reset() { stored = null; nextId = 1000; counted = null; },
    // What the demo keeps in its data folder.
    state() { return { views: stored, nextId }; },
    restore(saved) {
      if (!saved) return;
      stored = saved.views || null;
      nextId = saved.nextId || nextId;
    },
    views: () => views(),
  };
}

module.exports = { createSearch };
