// tedious and mssql (the Node.js clients) against message-store-sim: a batch in the tool's
// transaction form, transactions and a save point by transaction-manager request, a call by
// RPC with typed parameters, and a send date the session's date format refuses. Prints one
// line per step; node_proof.py checks them and the store, call by call.
// usage: node node_proof.js tedious|mssql PORT LOGIN PASSWORD DATABASE
'use strict';
const [client, port, userName, password, database] = process.argv.slice(2);

const newDoc = (message, sendAt = '0') =>
  `exec cliente_NewDoc 12,7,${sendAt},'N','N','${message}','5511988887777','L',8,'','L','N';\r`;
const deliveryForm = (statements) =>
  'SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r' + statements +
  'COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;';

async function withTedious() {
  const { Connection, Request, TYPES } = require('tedious');
  const connection = new Connection({
    server: '127.0.0.1',
    authentication: { type: 'default', options: { userName, password } },
    options: { port: Number(port), database, encrypt: false, trustServerCertificate: true },
  });
  await new Promise((resolve, reject) => {
    connection.on('connect', (error) => (error ? reject(error) : resolve()));
    connection.connect();
  });
  const run = (sql) => new Promise((resolve) => {
    connection.execSql(new Request(sql, (error) => resolve(error ? error.number : 0)));
  });
  const step = (name, f) => new Promise((resolve, reject) => f((error) => (error ? reject(error) : resolve(name))));
  console.log('batch', await run(deliveryForm(newDoc('lote 1') + newDoc('lote 2'))));
  await step('begin', (done) => connection.beginTransaction(done));
  await run(newDoc('desfeita'));
  await step('rollback', (done) => connection.rollbackTransaction(done));
  await step('begin', (done) => connection.beginTransaction(done));
  await run(newDoc('mantida'));
  await step('save', (done) => connection.saveTransaction(done, 'p'));
  await run(newDoc('depois do ponto'));
  await step('back', (done) => connection.rollbackTransaction(done, 'p'));
  await step('commit', (done) => connection.commitTransaction(done));
  const rpc = new Request('cliente_NewDoc', (error) => console.log('rpc', error ? error.number : 0));
  const parameters = [['codigo_cliente', TYPES.Int, 12], ['codigo_usuario', TYPES.Int, 7],
    ['data_envio', TYPES.VarChar, '2027/01/15 08:00'], ['opcao1', TYPES.VarChar, 'N'], ['opcao2', TYPES.VarChar, 'N'],
    ['mensagem', TYPES.NVarChar, 'por rpc'], ['telefone', TYPES.VarChar, '5511988887777'],
    ['origem', TYPES.VarChar, 'L'], ['tipo', TYPES.Int, 8], ['referencia', TYPES.VarChar, ''],
    ['descricao', TYPES.VarChar, 'L'], ['opcao3', TYPES.VarChar, 'N']];
  parameters.forEach(([name, type, value]) => rpc.addParameter(name, type, value));
  await new Promise((resolve) => { rpc.on('requestCompleted', resolve); connection.callProcedure(rpc); });
  console.log('dmy', await run('SET DATEFORMAT dmy;\r' + newDoc('nunca', "'2027/01/15 08:00'")));
  connection.close();
}

async function withMssql() {
  const sql = require('mssql');
  const pool = await sql.connect({
    server: '127.0.0.1', port: Number(port), user: userName, password, database,
    options: { encrypt: false, trustServerCertificate: true }, pool: { max: 1 },
  });
  await pool.request().batch(deliveryForm(newDoc('lote 1') + newDoc('lote 2')));
  console.log('batch', 0);
  const undone = new sql.Transaction(pool);
  await undone.begin();
  await new sql.Request(undone).query(newDoc('desfeita'));
  await undone.rollback();
  const kept = new sql.Transaction(pool);
  await kept.begin();
  await new sql.Request(kept).query(newDoc('mantida'));
  await kept.commit();
  const rpc = pool.request();
  rpc.input('codigo_cliente', sql.Int, 12).input('codigo_usuario', sql.Int, 7)
    .input('data_envio', sql.VarChar(20), '2027/01/15 08:00').input('opcao1', sql.VarChar(1), 'N')
    .input('opcao2', sql.VarChar(1), 'N').input('mensagem', sql.NVarChar(160), 'por rpc')
    .input('telefone', sql.VarChar(30), '5511988887777').input('origem', sql.VarChar(30), 'L')
    .input('tipo', sql.Int, 8).input('referencia', sql.VarChar(10), '').input('descricao', sql.VarChar(30), 'L')
    .input('opcao3', sql.VarChar(1), 'N');
  await rpc.execute('cliente_NewDoc');
  console.log('rpc', 0);
  try {
    await pool.request().batch('SET DATEFORMAT dmy;\r' + newDoc('nunca', "'2027/01/15 08:00'"));
    console.log('dmy', 0);
  } catch (error) {
    console.log('dmy', error.number);
  }
  await pool.close();
}

(client === 'tedious' ? withTedious() : withMssql()).then(() => console.log('done'), (error) => {
  console.log('failed', error && error.message);
  process.exitCode = 1;
});
