import { createApp } from 'vue'
import '../shared/look/tokens.css'
import '../shared/look/windowPage.css'
import './board.css'
import Board from './Board.vue'
import { installErrorReporter } from '../shared/bridge/errorReporter'

const app = createApp(Board)
installErrorReporter(app, 'board')
app.mount('#app')
