'use strict';
// The backend peer's store of document types, custom fields, values of documents, tag
// registrations and their history, with the resolvers of the editors' operations.
//
// Seeds come from the scenario's data: "documentTypesByDrive" (drive id to its types),
// "customFields" (field definitions), "drives" (drive id to connection id; storage registrations
// add to it), "suggestions" (field id to its suggestion list), "customFieldValues" (document id
// to its values). Writes are kept here: a write of a seeded type or field replaces it.
//
// On command, the scenario's "ops" object names a root field and how it answers:
//   {"deleteDocumentType": {"answer": "false" | "error" | "hasError", "at": N, "delayMs": M}}
// "at" limits the answer to the N-th call of that field since the scenario was set (from 1).
// The older keys "refuseTypeAt" (the n-th updateDocumentType answers an error) and
// "fieldHasError" (updateCustomField answers hasError) still work.

// `displayName(upn)`: the name the backend knows a user by, recorded with each change beside the
// user principal name.
// `typeOfDocument(documentId)`: the type a document was filed with, whose fields describe values
// of fields the store does not list.
function createEditorStore({ scenario, data, completeType, GraphQLError,
  displayName = (upn) => upn.split('@')[0], typeOfDocument = () => null }) {
  let state = emptyState();
  let calls = {};

  function emptyState() {
    return { types: [], deletedTypes: [], fields: [], deletedFields: [], values: {}, history: [],
      registrations: [], drives: {}, nextTypeId: 9001, nextFieldId: 7001, nextOptionId: 5001 };
  }

  function historyOf(documentId) {
    return state.history.filter((h) => h.documentId === documentId)
      .concat(((data('tagsHistory', {}) || {})[documentId]) || []);
  }
  function nextRevision(documentId) {
    return 1 + historyOf(documentId).reduce((m, h) => Math.max(m, h.revision), -1);
  }

  // The command for this call of `op`, counted since the scenario was set.
  async function command(op) {
    calls[op] = (calls[op] || 0) + 1;
    const rule = ((scenario().ops || {})[op]) || {};
    if (rule.at !== undefined && rule.at !== calls[op]) return null;
    if (rule.delayMs) await new Promise((r) => setTimeout(r, rule.delayMs));
    if (rule.answer === 'error') throw new GraphQLError(`${op} refused`);
    return rule.answer || null;
  }

  function driveTenant(driveId) {
    return state.drives[driveId] || (data('drives', {}) || {})[driveId];
  }

  // The asking connection: the test tokens name it ("Bearer tok-<id>"), the demo has one.
  function requestTenant(ctx) {
    const auth = (ctx && ctx.headers && ctx.headers.authorization) || '';
    const m = /^Bearer tok-(.+)$/.exec(auth);
    return m ? m[1] : scenario().defaultTenant;
  }

  // ---- custom fields ----
  function allFields() {
    const seeded = (data('customFields', []) || []).filter((f) =>
      !state.deletedFields.includes(Number(f.customFieldId)) &&
      !state.fields.some((s) => s.customFieldId === Number(f.customFieldId)));
    return seeded.concat(state.fields);
  }

  function fieldById(id) {
    return allFields().find((f) => Number(f.customFieldId) === Number(id));
  }

  // ---- document types ----
  function seededTypes() {
    const out = [];
    for (const [drive, list] of Object.entries(data('documentTypesByDrive', {}) || {})) {
      for (const t of list) out.push({ documentLibraryGuid: t.isTenantGlobal ? null : drive, ...t });
    }
    return out;
  }

  function allTypes() {
    const stored = new Set(state.types.map((t) => t.documentTypeId));
    return seededTypes()
      .filter((t) => !stored.has(Number(t.documentTypeId)) && !state.deletedTypes.includes(Number(t.documentTypeId)))
      .concat(state.types)
      .map(completeType);
  }

  // A written type as the lists answer it; its fields are looked up among the stored ones.
  function typeAnswer(input, id, tenant) {
    const placements = (input.customFields || []).map((f) => ({
      group: f.group, order: f.order, required: f.required, defaultValue: f.defaultValue,
      workflowManaged: !!f.workflowManaged, overallSearch: !!f.overallSearch,
      saveHistory: f.saveHistory !== false, mappedField: f.mappedField, dateFormat: f.dateFormat,
      isAiKeyColumn: !!f.isAiKeyColumn, isAiPredictionColumn: !!f.isAiPredictionColumn,
      isAiContectColumn: !!f.isAiContectColumn, isExifTag: !!f.isExifTag,
      isAiImageLabelingTag: !!f.isAiImageLabelingTag, exifKey: f.exifKey,
      customField: fieldById(f.customFieldId) ||
        { customFieldId: f.customFieldId, customFieldName: 'field ' + f.customFieldId, customFieldTypeENumber: 0 },
    }));
    return {
      documentTypeId: id, name: input.documentTypeName, description: input.description,
      documentLibraryGuid: input.isTenantGlobal ? null : input.driveId,
      namingTemplate: input.namingTemplate, pathTemplate: input.pathTemplate,
      tenantId: input.tenantId || tenant, documentLibrary: { tenantId: input.tenantId || tenant },
      isActive: input.isActive !== false, isAiDetectionEnabled: !!input.isAiActive,
      isTenantGlobal: !!input.isTenantGlobal, isListType: !!input.isListType,
      allowSubfolders: !!input.allowSubfolders, aIActionType: input.aIScanType || null,
      aIScanPageNumber: input.aIScanPageNumber || 0, tagGroups: input.tagGroups || [],
      customFieldDocumentTypes: placements,
    };
  }

  // ---- values of documents ----
  // A field of a document's value: a listed field, else one of the document's type.
  function fieldOfDocument(documentId, key) {
    const type = typeOfDocument(documentId);
    return fieldById(key) || ((type && type.customFieldDocumentTypes) || [])
      .map((p) => p.customField).find((f) => f && Number(f.customFieldId) === Number(key));
  }

  function valuesOf(documentId) {
    const seeded = ((data('customFieldValues', {}) || {})[documentId] || []);
    const stored = state.values[documentId] || {};
    const out = seeded.filter((v) => stored[String(v.customFieldId)] === undefined);
    for (const [key, value] of Object.entries(stored)) {
      const field = fieldOfDocument(documentId, key) ||
        { customFieldId: Number(key), customFieldName: 'field ' + key, customFieldTypeENumber: 0 };
      out.push({ value, customFieldId: Number(key), documentGuid: documentId, customField: field });
    }
    return out;
  }

  // Values written to a document (key/value pairs), one revision of its history.
  function writeValues(documentGuid, input, user) {
    const values = (state.values[documentGuid] = state.values[documentGuid] || {});
    const revision = nextRevision(documentGuid);
    for (const { key, value } of input) {
      values[key] = value;
      const field = fieldOfDocument(documentGuid, key);
      state.history.push({ changedByUserUpn: user, createdTime: new Date().toISOString(),
        documentId: documentGuid, customFieldId: Number(key), type: 'customField',
        customFieldName: field ? field.customFieldName : 'field ' + key, value, revision,
        changedByUser: displayName(user) });
    }
  }

  const resolvers = {
    documentTypesByDriveGuids: ({ driveIds, active, tenantIds }) => {
      const types = allTypes().filter((t) => active !== true || t.isActive !== false);
      const lists = driveIds.map((d) => types.filter((t) => !t.isTenantGlobal && t.documentLibraryGuid === d));
      // Connection-wide types of the asked connections come in a list of their own.
      const wide = types.filter((t) => t.isTenantGlobal && (tenantIds || []).includes(t.tenantId));
      if (wide.length) lists.push(wide);
      return lists;
    },
    documentTypesByIds: ({ documentTypeIds }) => {
      const types = allTypes();
      return documentTypeIds.map((id) => types.find((t) => Number(t.documentTypeId) === Number(id)))
        .filter((t) => t !== undefined);
    },
    updateDocumentType: async ({ input }, ctx) => {
      await command('updateDocumentType');
      if (scenario().refuseTypeAt === calls.updateDocumentType) throw new GraphQLError('document type refused');
      const tenant = input.tenantId || driveTenant(input.driveId) || requestTenant(ctx);
      const id = input.documentTypeId ? Number(input.documentTypeId) : state.nextTypeId++;
      // A write with an id replaces that type.
      state.types = state.types.filter((t) => t.documentTypeId !== id);
      state.types.push(typeAnswer(input, id, tenant));
      return { documentTypeId: id };
    },
    deleteDocumentType: async ({ documentTypeId }) => {
      const answer = await command('deleteDocumentType');
      if (answer === 'false') return false;
      const id = Number(documentTypeId);
      if (!allTypes().some((t) => Number(t.documentTypeId) === id)) return false;
      state.types = state.types.filter((t) => t.documentTypeId !== id);
      state.deletedTypes.push(id);
      return true;
    },
    allCustomFields: async ({ driveIds, globalTenantId }) => {
      await command('allCustomFields');
      const tenants = new Set(driveIds.map(driveTenant).filter(Boolean));
      return allFields().filter((f) => {
        const tenant = f.tenantId || driveTenant(f.driveId);
        if (globalTenantId) return tenant === globalTenantId;
        return f.driveId ? driveIds.includes(f.driveId) : tenants.has(tenant);
      }).map((f) => ({ createdTime: '2026-01-01T00:00:00Z', ...f }));
    },
    updateCustomField: async ({ input }, ctx) => {
      const answer = await command('updateCustomField');
      if (scenario().fieldHasError || answer === 'hasError') {
        return { hasError: true, error: { code: 'E1', description: 'refused' }, object: null };
      }
      const id = input.customFieldId ? Number(input.customFieldId) : state.nextFieldId++;
      const tenant = input.driveId ? driveTenant(input.driveId) || requestTenant(ctx) : requestTenant(ctx);
      const field = {
        customFieldId: id, customFieldName: input.customFieldName, driveId: input.driveId || null,
        tenantId: tenant, customFieldTypeENumber: input.typeNumber || 0,
        type: ['string', 'boolean', 'int', 'double', 'date', 'dateTime', 'time', 'select', 'tags',
          'librarySelection', 'people'][input.typeNumber || 0],
        info: input.info, mailOption: input.mailOption, exifKey: input.exifKey,
        isExifTag: !!input.exifKey, isAiImageLabelingTag: !!input.isAiImageLabelingTag,
        customNumberPattern: input.customNumberPattern, decimalDigits: input.decimalDigits,
        numberDisplayFormat: input.numberInputFormat ? 'COMMA_THOUSANDS_DOT_DECIMALS' : 'DOT_THOUSANDS_COMMA_DECIMALS',
        customFieldSelectionItems: (input.dropdownItems || []).map((o) => ({
          ...o, id: o.id ? Number(o.id) : state.nextOptionId++ })),
      };
      state.fields = state.fields.filter((f) => f.customFieldId !== id);
      state.fields.push(field);
      return { hasError: false, error: null, object: field };
    },
    deleteCustomField: async ({ customFieldId }) => {
      const answer = await command('deleteCustomField');
      if (answer === 'false') return false;
      const id = Number(customFieldId);
      if (!fieldById(id)) return false;
      state.fields = state.fields.filter((f) => f.customFieldId !== id);
      state.deletedFields.push(id);
      return true;
    },
    customFieldValuesByDocuementGuid: ({ docGuids }) => docGuids.map(valuesOf),
    setCustomFieldValue: async ({ documentGuid, input }, ctx) => {
      const answer = await command('setCustomFieldValue');
      if (answer === 'false') return false;
      writeValues(documentGuid, input, (ctx && ctx.headers && ctx.headers.mapped) || 'user@example.test');
      return true;
    },
    registerTags: async ({ input }) => {
      await command('registerTags');
      state.registrations.push(input);
      return { createdTime: new Date().toISOString() };
    },
    tagsHistory: async ({ documentId }) => {
      await command('tagsHistory');
      return historyOf(documentId);
    },
    customFieldSuggestionsV2: async ({ customFieldId, text }) => {
      await command('customFieldSuggestionsV2');
      const given = (data('suggestions', {}) || {})[String(customFieldId)];
      if (given) return given;
      // Every value the field has had, filtered by the text.
      const seen = new Set();
      const documents = new Set(Object.keys(data('customFieldValues', {}) || {}).concat(Object.keys(state.values)));
      for (const d of documents) {
        for (const v of valuesOf(d)) {
          if (Number(v.customFieldId) !== Number(customFieldId) || !v.value) continue;
          if (String(v.value).toLowerCase().includes(text.toLowerCase())) seen.add(String(v.value));
        }
      }
      // "linkedSuggestions": field id to value to the field and value it fills as well.
      const linked = (data('linkedSuggestions', {}) || {})[String(customFieldId)] || {};
      return [...seen].map((value) => ({ value, mappedCustomField: null, mappedValue: null, ...(linked[value] || {}) }));
    },
  };

  return {
    resolvers,
    command,
    valuesOf,
    writeValues,
    // A storage registration tells which connection holds a drive.
    addDrive(driveId, tenantId) { if (driveId && tenantId) state.drives[driveId] = tenantId; },
    resetCounters() { calls = {}; },
    // A rename notice: a revision without type whose value is "old -> new" of the name and of
    // the folder, the old name the last one known (a rename before, else `seededName`).
    recordRename(documentId, name, user, seededName) {
      const renames = historyOf(documentId).filter((h) => !h.type && String(h.value).includes(' -> '));
      const last = renames.reduce((a, h) => (!a || h.revision > a.revision ? h : a), null);
      const before = last ? String(last.value).split('\n')[0].split(' -> ')[1] : (seededName || name);
      const folder = last ? String(last.value).split('\n')[1].split(' -> ')[1] : '/';
      state.history.push({ changedByUserUpn: user, createdTime: new Date().toISOString(), documentId,
        customFieldId: null, type: null, customFieldName: '', value: `${before} -> ${name}\n${folder} -> ${folder}`,
        revision: nextRevision(documentId), changedByUser: displayName(user) });
    },
    reset() { state = emptyState(); calls = {}; },
    created() { return { types: state.types, fields: state.fields }; },
    registrations() { return state.registrations; },
    snapshot() { return JSON.parse(JSON.stringify(state)); },
    restore(saved) { if (saved) state = { ...emptyState(), ...saved }; },
    allTypes,
  };
}

module.exports = { createEditorStore };
